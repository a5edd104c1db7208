#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

#include "files/internal/native_file.h"
#include "files/paths.h"

namespace fs = std::filesystem;

namespace files::native {
namespace {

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

void TakePermissions(File& file, const fs::path& model, const fs::path& path) {
    struct stat info {};
    if (::stat(model.c_str(), &info) != 0) {
        return;
    }
    // Keeping the owner needs privileges most users lack; the permissions are what matter.
    [[maybe_unused]] const int ignored = ::fchown(file.descriptor(), info.st_uid, info.st_gid);
    if (::fchmod(file.descriptor(), info.st_mode & 0777) != 0) {
        Fail("cannot set permissions of", path);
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

void ReplaceWith(const fs::path& from, const fs::path& to) {
    if (::rename(from.c_str(), to.c_str()) != 0) {
        Fail("cannot replace", to);
    }
    // Make the new directory entry durable too; a folder that cannot be opened only loses that.
    fs::path folder = to.parent_path();
    if (folder.empty()) {
        folder = ".";
    }
    const int d = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (d >= 0) {
        ::fsync(d);
        ::close(d);
    }
}

// Names here are exact, letter case included, and there are no short forms.
std::string StoredName(const fs::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        Fail("cannot look up", path);
    }
    return FromPath(path.filename());
}

fs::path ShortPathOf(const fs::path& path) noexcept {
    return path;
}

fs::path LongPathOf(const fs::path& path) noexcept {
    return path;
}

}  // namespace files::native
