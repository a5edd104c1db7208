#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <set>
#include <string>
#include <system_error>

#include "files/claim.h"
#include "files/internal/native_file.h"
#include "files/paths.h"

namespace fs = std::filesystem;

namespace files::native {
namespace {

// What the file system of a folder has shown it cannot do, so that it is not asked again: on a
// share each refusal is a round trip. Kept by the folder's path for the process's life; a folder
// that moves to another file system meanwhile only has the fallbacks tried first.
class Unsupported {
public:
    bool knownFor(const fs::path& folder) {
        const std::lock_guard lock(guard_);
        return folders_.contains(folder.native());
    }
    void note(const fs::path& folder) noexcept {
        try {
            const std::lock_guard lock(guard_);
            folders_.insert(folder.native());
        } catch (...) {
            // Then it is only asked again.
        }
    }

private:
    std::mutex guard_;
    std::set<fs::path::string_type> folders_;
};
Unsupported noExclusiveRename;  // renameat2's RENAME_NOREPLACE
Unsupported noHardLinks;
Unsupported noPermissions;  // modes that a change leaves as they were (FAT, some shares)
Unsupported keptByServer;   // folders on a share, whose server keeps them (LearnAboutFolder)

[[noreturn]] void Fail(const char* what, const fs::path& path, int error = errno) {
    throw fs::filesystem_error(what, path, std::error_code(error, std::generic_category()));
}

[[noreturn]] void Fail(const char* what, const fs::path& path, FileError error) {
    throw fs::filesystem_error(what, path, make_error_code(error));
}

void FailUnlessRegular(int descriptor, const fs::path& path) {
    struct stat info {};
    if (::fstat(descriptor, &info) != 0) {
        const int error = errno;
        ::close(descriptor);
        Fail("cannot open", path, error);
    }
    if (S_ISREG(info.st_mode)) {
        return;
    }
    ::close(descriptor);
    if (S_ISDIR(info.st_mode)) {
        Fail("cannot read", path, EISDIR);
    }
    Fail("cannot read", path, FileError::SpecialFile);
}

// Opens a regular file without waiting: a pipe with no writer would hold an open for reading
// until one comes, and a device may do anything at all on being opened for long.
File OpenRegular(const fs::path& path, int flags) {
    const int d = ::open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (d < 0) {
        Fail("cannot open", path);
    }
    FailUnlessRegular(d, path);
    const int status = ::fcntl(d, F_GETFL);
    if (status < 0 || ::fcntl(d, F_SETFL, status & ~O_NONBLOCK) != 0) {
        const int error = errno;
        ::close(d);
        Fail("cannot open", path, error);
    }
    return File(d);
}

FileIdentity FromStat(const struct stat& info) {
    FileIdentity identity;
    identity.device = static_cast<std::uint64_t>(info.st_dev);
    identity.file = static_cast<std::uint64_t>(info.st_ino);
    identity.size = static_cast<std::uint64_t>(info.st_size);
    identity.modified =
        static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
    identity.changed =
        static_cast<std::int64_t>(info.st_ctim.tv_sec) * 1'000'000'000 + info.st_ctim.tv_nsec;
    return identity;
}

}  // namespace

void CloseDescriptor(int descriptor) noexcept {
    ::close(descriptor);
}

Kind KindOf(const fs::path& path) noexcept {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return Kind::Missing;
    }
    if (S_ISREG(info.st_mode)) {
        return Kind::Regular;
    }
    return S_ISDIR(info.st_mode) ? Kind::Folder : Kind::Special;
}

File OpenForReading(const fs::path& path) {
    return OpenRegular(path, O_RDONLY);
}

File OpenForCopying(const fs::path& path) {
    return OpenRegular(path, O_RDONLY);
}

File OpenForUpdating(const fs::path& path) {
    return OpenRegular(path, O_RDWR);
}

File CreateTemporaryIn(const fs::path& folder, fs::path& created) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path candidate = folder / NewTemporaryName();
        // 0666: the system takes the user's file-creation mask off, as for any new file. Reading
        // the mask would mean setting it, for every thread of the process at once.
        const int d =
            ::open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (d >= 0) {
            // Held while the file is open, so that another run tidying the folder leaves it be.
            ::flock(d, LOCK_EX | LOCK_NB);
            created = candidate;
            return File(d);
        }
        if (errno != EEXIST) {
            Fail("cannot create a temporary file in", folder);
        }
    }
    Fail("cannot create a temporary file in", folder, EEXIST);
}

File CreateNew(const fs::path& path) {
    const int d = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (d < 0) {
        Fail("cannot create", path);
    }
    return File(d);
}

void RemoveIfAbandoned(const fs::path& path) noexcept {
    const int d = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (d < 0) {
        return;
    }
    struct stat info {};
    // A file that a running copy holds is locked; one whose copy ended without removing it is not.
    if (::fstat(d, &info) == 0 && S_ISREG(info.st_mode) && ::flock(d, LOCK_EX | LOCK_NB) == 0) {
        ::unlink(path.c_str());
    }
    ::close(d);
}

std::size_t Read(File& file, char* buffer, std::size_t size, const fs::path& path) {
    for (;;) {
        const ssize_t n = ::read(file.descriptor(), buffer, size);
        if (n >= 0) {
            return static_cast<std::size_t>(n);
        }
        if (errno != EINTR) {
            Fail("cannot read", path);
        }
    }
}

void WriteAll(File& file, const char* data, std::size_t size, const fs::path& path) {
    while (size > 0) {
        const ssize_t n = ::write(file.descriptor(), data, size);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            Fail("cannot write", path);
        }
        if (n == 0) {
            Fail("cannot write", path, ENOSPC);
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

void Rewind(File& file, const fs::path& path) {
    if (::lseek(file.descriptor(), 0, SEEK_SET) != 0) {
        Fail("cannot write", path);
    }
}

void Truncate(File& file, std::uint64_t size, const fs::path& path) {
    if (::ftruncate(file.descriptor(), static_cast<off_t>(size)) != 0) {
        Fail("cannot write", path);
    }
}

Model ModelOf(const fs::path& path) noexcept {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return {};
    }
    const Kind kind = S_ISREG(info.st_mode)   ? Kind::Regular
                      : S_ISDIR(info.st_mode) ? Kind::Folder
                                              : Kind::Special;
    return {kind, static_cast<std::uint32_t>(info.st_mode & 07777), info.st_uid, info.st_gid};
}

void TakePermissions(File& file, const Model& model, const fs::path& path) {
    // What the new file has already is not asked for again: on a share each change is a round
    // trip, and a new file mostly has the owner and the permissions of the one it replaces.
    struct stat own {};
    const bool known = ::fstat(file.descriptor(), &own) == 0;
    const fs::path folder = path.parent_path();
    const mode_t wanted = model.mode & 0777;
    if (!known || own.st_uid != model.owner || own.st_gid != model.group) {
        // Keeping the owner needs privileges most users lack; the permissions are what matter.
        [[maybe_unused]] const int ignored = ::fchown(file.descriptor(), model.owner, model.group);
    } else if ((own.st_mode & 07777) == wanted || noPermissions.knownFor(folder)) {
        return;
    } else if ((own.st_mode & 0111) != 0) {
        // Made with 0666, it shows execute bits: the file system makes modes up (FAT's mask, a
        // share's attributes) and keeps none that it is given.
        noPermissions.note(folder);
        return;
    }
    if (::fchmod(file.descriptor(), wanted) != 0) {
        Fail("cannot set permissions of", path);
    }
    // A file system that shows modes of its own making is not asked to change them again in
    // that folder.
    if (::fstat(file.descriptor(), &own) == 0 && (own.st_mode & 07777) != wanted) {
        noPermissions.note(folder);
    }
}

void Sync(File& file, const fs::path& path) {
    if (::fsync(file.descriptor()) != 0) {
        Fail("cannot write", path);
    }
}

void SyncAndClose(File& file, const fs::path& path) {
    Sync(file, path);
    if (::close(file.release()) != 0) {
        Fail("cannot write", path);
    }
}

void CheckWritable(const fs::path& path) {
    // access() answers for this user: root may write anything, but a file that no one may write
    // is read-only for root too, as the file's owner meant it.
    if (::access(path.c_str(), W_OK) != 0 && errno != ENOENT) {
        Fail("cannot change", path);
    }
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0 && (info.st_mode & 0222) == 0) {
        Fail("cannot change", path, EACCES);
    }
}

FileIdentity IdentityOf(File& file, const fs::path& path) {
    struct stat info {};
    if (::fstat(file.descriptor(), &info) != 0) {
        Fail("cannot read", path);
    }
    return FromStat(info);
}

FileIdentity IdentityOf(const fs::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        Fail("cannot read", path);
    }
    return FromStat(info);
}

std::vector<FolderEntry> ReadFolder(const fs::path& folder) {
    DIR* directory = ::opendir(folder.c_str());
    if (directory == nullptr) {
        Fail("cannot read the folder", folder);
    }
    std::vector<FolderEntry> entries;
    errno = 0;
    while (const dirent* entry = ::readdir(directory)) {
        FolderEntry found{entry->d_name, entry->d_type == DT_REG, entry->d_name[0] == '.'};
        // Links and file systems that do not give the type need a look at the file itself.
        if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
            struct stat info {};
            found.isFile = ::fstatat(::dirfd(directory), entry->d_name, &info, 0) == 0 &&
                           S_ISREG(info.st_mode);
        }
        entries.push_back(std::move(found));
        errno = 0;
    }
    const int error = errno;
    ::closedir(directory);
    if (error != 0) {
        Fail("cannot read the folder", folder, error);
    }
    return entries;
}

namespace {

// Makes a new directory entry durable; a folder that cannot be opened only loses that.
void SyncFolderOf(const fs::path& entry) {
    fs::path folder = entry.parent_path();
    if (folder.empty()) {
        folder = ".";
    }
    if (keptByServer.knownFor(folder)) {
        return;
    }
    const int d = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (d >= 0) {
        ::fsync(d);
        ::close(d);
    }
}

}  // namespace

void LearnAboutFolder(const fs::path& folder) noexcept {
    // The file systems whose folders live on a server: NFS, SMB and CIFS, and FUSE, whose
    // daemons are clients of a server for the most part (smbnetfs, sshfs).
    constexpr long kNfs = 0x6969;
    constexpr long kSmb = 0x517B;
    constexpr long kCifs = 0xFF534D42;
    constexpr long kSmb2 = 0xFE534D42;
    constexpr long kFuse = 0x65735546;
    struct statfs info {};
    if (::statfs(folder.c_str(), &info) != 0) {
        return;
    }
    const long type = static_cast<long>(info.f_type);
    if (type == kNfs || type == kSmb || type == kCifs || type == kSmb2 || type == kFuse) {
        keptByServer.note(folder);
    }
}

void ReplaceWith(const fs::path& from, const fs::path& to) {
    if (::rename(from.c_str(), to.c_str()) != 0) {
        Fail("cannot replace", to);
    }
    SyncFolderOf(to);
}

bool PlaceNew(const fs::path& from, const fs::path& to) {
    if (!files::RenameNoReplace(from, to)) {
        return false;
    }
    SyncFolderOf(to);
    return true;
}

// Names here are exact, letter case included, and there are no short forms.
fs::path StoredName(const fs::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        Fail("cannot look up", path);
    }
    return path.filename();
}

fs::path ShortPathOf(const fs::path& path) noexcept {
    return path;
}

fs::path LongPathOf(const fs::path& path) noexcept {
    return path;
}

}  // namespace files::native

// Folder handles and claims: directory descriptors, and every step relative to them.
namespace files {
namespace {

[[noreturn]] void FailAt(const char* what, const fs::path& path, int error = errno) {
    throw fs::filesystem_error(what, path, std::error_code(error, std::generic_category()));
}

[[noreturn]] void FailAt(const char* what, const fs::path& path, FileError error) {
    throw fs::filesystem_error(what, path, make_error_code(error));
}

int Descriptor(const FolderHandle& folder) {
    return static_cast<int>(folder.native());
}

bool ErrnoMeansUnsupported(int error) {
    return error == EINVAL || error == ENOSYS || error == ENOTSUP || error == EOPNOTSUPP;
}

// Whether a failed link says that the file system has no hard links at all, rather than that
// this one file may not be linked (EPERM also stands for a folder, and for the kernel's
// protection of other users' files, from which root and the file's owner are free).
bool LinksUnsupported(int error, int folder, const fs::path& file) {
    if (error == EXDEV || ErrnoMeansUnsupported(error)) {
        return true;
    }
    struct stat info {};
    return error == EPERM && ::fstatat(folder, file.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISREG(info.st_mode) && (::geteuid() == 0 || info.st_uid == ::geteuid());
}

// Renames without ever replacing what has the new name (EEXIST then). Some file systems (FUSE
// clients, some shares) know no such rename: there a hard link, which fails on a taken name as
// well, and where neither exists a look before the rename, the one gap left on such a system.
// `toPath`, where given, is the folder of `to` by its path, whose refusals are remembered.
bool RenameNoReplace(int fromFolder, const fs::path& from, int toFolder, const fs::path& to,
                     const fs::path* toPath = nullptr) {
    const bool tryExclusive = toPath == nullptr || !native::noExclusiveRename.knownFor(*toPath);
    if (tryExclusive &&
        ::renameat2(fromFolder, from.c_str(), toFolder, to.c_str(), RENAME_NOREPLACE) == 0) {
        return true;
    }
    if (tryExclusive && !ErrnoMeansUnsupported(errno)) {
        return false;
    }
    if (tryExclusive && toPath != nullptr) {
        native::noExclusiveRename.note(*toPath);
    }
    const bool tryLink = toPath == nullptr || !native::noHardLinks.knownFor(*toPath);
    if (tryLink && ::linkat(fromFolder, from.c_str(), toFolder, to.c_str(), 0) == 0) {
        if (::unlinkat(fromFolder, from.c_str(), 0) == 0) {
            return true;
        }
        const int error = errno;
        ::unlinkat(toFolder, to.c_str(), 0);
        errno = error;
        return false;
    }
    if (tryLink && errno == EEXIST) {
        return false;
    }
    if (tryLink && toPath != nullptr && LinksUnsupported(errno, fromFolder, from)) {
        native::noHardLinks.note(*toPath);
    }
    struct stat info {};
    if (::fstatat(toFolder, to.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
        errno = EEXIST;
        return false;
    }
    return ::renameat(fromFolder, from.c_str(), toFolder, to.c_str()) == 0;
}

bool RenameNoReplace(int folder, const fs::path& from, const fs::path& to) {
    return RenameNoReplace(folder, from, folder, to);
}

}  // namespace

FolderHandle::FolderHandle(const fs::path& path) : path_(path), handle_(-1) {
    const fs::path folder = path_.empty() ? fs::path(".") : path_;
    const int d = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (d < 0) {
        FailAt("cannot open the folder", path_);
    }
    handle_ = d;
}

FolderHandle::~FolderHandle() {
    ::close(Descriptor(*this));
}

FileIdentity FolderHandle::identity() const {
    struct stat info {};
    if (::fstat(Descriptor(*this), &info) != 0) {
        FailAt("cannot read", path_);
    }
    return native::FromStat(info);
}

EntryStatus StatusIn(const FolderHandle& folder, const fs::path& name) noexcept {
    EntryStatus status;
    struct stat info {};
    if (::fstatat(Descriptor(folder), name.c_str(), &info, 0) != 0) {
        if (errno != ENOENT && errno != ENOTDIR) {
            status.error = std::error_code(errno, std::generic_category());
        }
        return status;
    }
    status.identity = native::FromStat(info);
    status.kind = S_ISREG(info.st_mode)   ? EntryKind::Regular
                  : S_ISDIR(info.st_mode) ? EntryKind::Folder
                                          : EntryKind::Special;
    return status;
}

namespace native {

File OpenIn(const FolderHandle& folder, const fs::path& name) {
    const fs::path path = JoinPath(folder.path(), name);
    const int d =
        ::openat(Descriptor(folder), name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (d < 0) {
        FailAt("cannot open", path);
    }
    File file(d);
    struct stat info {};
    if (::fstat(d, &info) != 0) {
        FailAt("cannot open", path);
    }
    if (S_ISDIR(info.st_mode)) {
        FailAt("cannot read", path, EISDIR);
    }
    if (!S_ISREG(info.st_mode)) {
        FailAt("cannot read", path, FileError::SpecialFile);
    }
    return file;
}

bool StampsAreCoarse(const FileIdentity& identity) {
    return identity.modified % 1'000'000'000 == 0 && identity.changed % 1'000'000'000 == 0;
}

}  // namespace native

Claim::Claim(FolderHandle& folder, const fs::path& name) : folder_(folder), name_(name) {
    const int dir = Descriptor(folder_);
    const fs::path path = JoinPath(folder_.path(), name_);
    struct stat info {};
    if (::fstatat(dir, name_.c_str(), &info, 0) == 0) {
        if (S_ISDIR(info.st_mode)) {
            FailAt("cannot delete", path, FileError::NotAFile);
        }
        if (!S_ISREG(info.st_mode)) {
            FailAt("cannot delete", path, FileError::SpecialFile);
        }
    } else if (errno != ENOENT || ::fstatat(dir, name_.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        // Only a link that leads nowhere is a name without a file: it may still go.
        FailAt("cannot delete", path);
    }
    for (int attempt = 0;; ++attempt) {
        held_ = native::NewClaimName();
        if (RenameNoReplace(dir, name_, held_)) {
            break;
        }
        if (errno != EEXIST || attempt == 100) {
            FailAt("cannot delete", path);
        }
        // EEXIST here can only be the private name: the name itself is the source.
    }
    // Opened only after the claim, through the private name: whatever it is now is what is
    // compared and deleted. A pipe or a device put there between the look and the claim is
    // given back untouched.
    const int d = ::openat(dir, held_.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (d < 0) {
        if (errno == ENOENT && ::fstatat(dir, held_.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISLNK(info.st_mode)) {
            return;  // a link that leads nowhere: nothing to open, only a name to delete
        }
        const int error = errno;
        PutBack();
        FailAt("cannot delete", path, error);
    }
    if (::fstat(d, &info) != 0 || !S_ISREG(info.st_mode)) {
        const bool folderNow = S_ISDIR(info.st_mode);
        ::close(d);
        PutBack();
        FailAt("cannot delete", path, folderNow ? FileError::NotAFile : FileError::SpecialFile);
    }
    descriptor_ = d;
}

FileIdentity Claim::identity() const {
    struct stat info {};
    const int result = descriptor_ >= 0 ? ::fstat(descriptor_, &info)
                                        : ::fstatat(Descriptor(folder_), held_.c_str(), &info,
                                                    AT_SYMLINK_NOFOLLOW);
    if (result != 0) {
        FailAt("cannot read", JoinPath(folder_.path(), name_));
    }
    return native::FromStat(info);
}

void Claim::CheckDeletable() const {
    if (descriptor_ < 0) {
        return;
    }
    const fs::path path = JoinPath(folder_.path(), name_);
    // A read-only photo is kept, for root too: its owner meant it so.
    struct stat info {};
    if (::fstat(descriptor_, &info) == 0 && (info.st_mode & 0222) == 0) {
        FailAt("cannot delete", path, EACCES);
    }
    if (::faccessat(Descriptor(folder_), held_.c_str(), W_OK, 0) != 0 && errno != ENOENT) {
        FailAt("cannot delete", path);
    }
}

void Claim::Delete() {
    const int dir = Descriptor(folder_);
    const fs::path path = JoinPath(folder_.path(), name_);
    CheckDeletable();
    if (::unlinkat(dir, held_.c_str(), 0) != 0) {
        FailAt("cannot delete", path);
    }
    settled_ = true;
}

void Claim::SetAside(const fs::path& path) {
    CheckDeletable();
    if (!RenameNoReplace(Descriptor(folder_), held_, AT_FDCWD, path)) {
        FailAt("cannot set aside", JoinPath(folder_.path(), name_));
    }
    settled_ = true;
}

bool RenameNoReplace(const fs::path& from, const fs::path& to) {
    const fs::path folder = to.parent_path();
    if (RenameNoReplace(AT_FDCWD, from, AT_FDCWD, to, &folder)) {
        return true;
    }
    if (errno != EEXIST) {
        FailAt("cannot rename", from);
    }
    return false;
}

bool MoveIntoAsideFolder(const fs::path& from, const fs::path& to) {
    const fs::path folder = to.parent_path();
    if (!native::noExclusiveRename.knownFor(folder)) {
        return RenameNoReplace(from, to);
    }
    if (::rename(from.c_str(), to.c_str()) != 0) {
        FailAt("cannot rename", from);
    }
    return true;
}

bool HardLink(const fs::path& existing, const fs::path& link) {
    const fs::path folder = link.parent_path();
    if (native::noHardLinks.knownFor(folder)) {
        return false;
    }
    if (::link(existing.c_str(), link.c_str()) == 0) {
        return true;
    }
    if (errno == EPERM || errno == EXDEV || ErrnoMeansUnsupported(errno)) {
        if (LinksUnsupported(errno, AT_FDCWD, existing)) {
            native::noHardLinks.note(folder);
        }
        return false;
    }
    FailAt("cannot link", existing);
}

fs::path native::MakeAsideFolder(const fs::path& aside) {
    if (::mkdir(aside.c_str(), 0700) != 0 && errno != EEXIST) {
        FailAt("cannot make the undo folder", aside);
    }
    struct stat info {};
    // Only a folder of its own: a link there could lead the photos set aside anywhere.
    if (::lstat(aside.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        FailAt("cannot use the undo folder", aside, FileError::NotAFile);
    }
    return aside;
}

fs::path Claim::PutBack() {
    if (settled_) {
        return name_;
    }
    const int dir = Descriptor(folder_);
    fs::path target = name_;
    for (int attempt = 1; !RenameNoReplace(dir, held_, target); ++attempt) {
        if (errno != EEXIST || attempt == 100) {
            FailAt("cannot put back", JoinPath(folder_.path(), held_));
        }
        target = native::KeptName(name_, attempt);
    }
    settled_ = true;
    return target;
}

}  // namespace files
