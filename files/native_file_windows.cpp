// The Windows side of native_file.h, over the C runtime's descriptors and the wide Win32 calls,
// so that every path goes to the system as UTF-16 and never through the ANSI code page.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <string>
#include <system_error>
#include <vector>

#include "files/claim.h"
#include "files/internal/native_file.h"
#include "files/paths.h"

namespace fs = std::filesystem;

namespace files::native {
namespace {

[[noreturn]] void Fail(const char* what, const fs::path& path, std::error_code code) {
    throw fs::filesystem_error(what, path, code);
}

[[noreturn]] void FailErrno(const char* what, const fs::path& path, int error = errno) {
    Fail(what, path, std::error_code(error, std::generic_category()));
}

// The reasons a user meets most, in the same words as on other systems; the rest keep
// Windows' own code.
std::error_code FromWindowsError(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE:
        case ERROR_BAD_NETPATH:
            return std::make_error_code(std::errc::no_such_file_or_directory);
        case ERROR_ACCESS_DENIED:
        case ERROR_WRITE_PROTECT:
            return std::make_error_code(std::errc::permission_denied);
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
            return std::make_error_code(std::errc::device_or_resource_busy);
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return std::make_error_code(std::errc::no_space_on_device);
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS:
            return std::make_error_code(std::errc::file_exists);
        default:
            return std::error_code(static_cast<int>(error), std::system_category());
    }
}

[[noreturn]] void FailLastError(const char* what, const fs::path& path) {
    Fail(what, path, FromWindowsError(GetLastError()));
}

unsigned int Chunk(std::size_t size) {
    return static_cast<unsigned int>(size < INT_MAX ? size : INT_MAX);
}

HANDLE HandleOf(File& file) {
    return reinterpret_cast<HANDLE>(::_get_osfhandle(file.descriptor()));
}

// A handle that asks for no access to the content, so that no other program's sharing mode
// stands in the way; folders need backup semantics to be opened at all.
class MetadataHandle {
public:
    explicit MetadataHandle(const fs::path& path)
        : handle_(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr)) {}
    ~MetadataHandle() {
        if (valid()) {
            CloseHandle(handle_);
        }
    }
    MetadataHandle(const MetadataHandle&) = delete;
    MetadataHandle& operator=(const MetadataHandle&) = delete;
    bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return handle_; }

private:
    HANDLE handle_;
};

std::int64_t Ticks(LARGE_INTEGER time) {
    return time.QuadPart;
}

std::int64_t Ticks(FILETIME time) {
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(time.dwHighDateTime) << 32) |
                                     time.dwLowDateTime);
}

FileIdentity IdentityOfHandle(HANDLE handle, const fs::path& path) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(handle, &info)) {
        FailLastError("cannot read", path);
    }
    FileIdentity identity;
    identity.device = info.dwVolumeSerialNumber;
    identity.file = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    identity.size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    identity.modified = Ticks(info.ftLastWriteTime);
    // The change time moves with attributes and renames too; not every file system keeps it.
    FILE_BASIC_INFO basic{};
    if (GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic)) {
        identity.changed = Ticks(basic.ChangeTime);
    }
    return identity;
}

File OpenRegular(const fs::path& path, int flags, DWORD share) {
    // The C runtime refuses a folder with "Permission denied"; say what it is instead.
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        FailErrno("cannot read", path, EISDIR);
    }
    // Opened with the right to delete shared: Lunetra reads photos in the background (the list's
    // marks, pictures decoded ahead), and the C runtime's own open would make a deletion the
    // user asks for meanwhile fail with a sharing violation.
    const bool update = (flags & _O_RDWR) != 0;
    const HANDLE handle =
        CreateFileW(path.c_str(), update ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ, share,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        Fail("cannot open", path, FromWindowsError(GetLastError()));
    }
    const int d = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), flags | _O_BINARY);
    if (d < 0) {
        CloseHandle(handle);
        FailErrno("cannot open", path);
    }
    File file(d);
    // A device (NUL, CON, COM1) or a pipe opens like a file; only a file on a disk is one.
    if (GetFileType(HandleOf(file)) != FILE_TYPE_DISK) {
        Fail("cannot read", path, make_error_code(FileError::SpecialFile));
    }
    return file;
}

}  // namespace

void CloseDescriptor(int descriptor) noexcept {
    ::_close(descriptor);
}

Kind KindOf(const fs::path& path) noexcept {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return Kind::Missing;
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return Kind::Folder;
    }
    if ((attributes & FILE_ATTRIBUTE_DEVICE) != 0) {
        return Kind::Special;
    }
    const MetadataHandle handle(path);
    if (!handle.valid()) {
        // A file that cannot even be looked at is still a file; what fails on it is told then.
        return Kind::Regular;
    }
    return GetFileType(handle.get()) == FILE_TYPE_DISK ? Kind::Regular : Kind::Special;
}

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

File OpenForReading(const fs::path& path) {
    return OpenRegular(path, _O_RDONLY, kShareAll);
}

File OpenForCopying(const fs::path& path) {
    return OpenRegular(path, _O_RDONLY, FILE_SHARE_READ | FILE_SHARE_DELETE);
}

File OpenForUpdating(const fs::path& path) {
    return OpenRegular(path, _O_RDWR, kShareAll);
}

File CreateTemporaryIn(const fs::path& folder, fs::path& created) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path candidate = folder / NewTemporaryName();
        // _O_EXCL: a name that someone else holds is never opened, let alone truncated. The C
        // runtime shares no right to delete: while the file is open, no one else removes it.
        const int d =
            ::_wopen(candidate.c_str(), _O_CREAT | _O_EXCL | _O_RDWR | _O_BINARY | _O_NOINHERIT,
                     _S_IREAD | _S_IWRITE);
        if (d >= 0) {
            created = candidate;
            return File(d);
        }
        if (errno != EEXIST) {
            FailErrno("cannot create a temporary file in", folder);
        }
    }
    FailErrno("cannot create a temporary file in", folder, EEXIST);
}

File CreateNew(const fs::path& path) {
    const int d = ::_wopen(path.c_str(), _O_CREAT | _O_EXCL | _O_WRONLY | _O_BINARY | _O_NOINHERIT,
                           _S_IREAD | _S_IWRITE);
    if (d < 0) {
        FailErrno("cannot create", path);
    }
    return File(d);
}

void RemoveIfAbandoned(const fs::path& path) noexcept {
    // Fails while the copy that made it holds it open, which is what keeps a running copy's file.
    ::DeleteFileW(path.c_str());
}

std::size_t Read(File& file, char* buffer, std::size_t size, const fs::path& path) {
    const int n = ::_read(file.descriptor(), buffer, Chunk(size));
    if (n < 0) {
        FailErrno("cannot read", path);
    }
    return static_cast<std::size_t>(n);
}

void WriteAll(File& file, const char* data, std::size_t size, const fs::path& path) {
    while (size > 0) {
        const int n = ::_write(file.descriptor(), data, Chunk(size));
        if (n < 0) {
            FailErrno("cannot write", path);
        }
        if (n == 0) {
            FailErrno("cannot write", path, ENOSPC);
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

void Rewind(File& file, const fs::path& path) {
    if (::_lseeki64(file.descriptor(), 0, SEEK_SET) != 0) {
        FailErrno("cannot write", path);
    }
}

void Truncate(File& file, std::uint64_t size, const fs::path& path) {
    const errno_t error = ::_chsize_s(file.descriptor(), static_cast<__int64>(size));
    if (error != 0) {
        FailErrno("cannot write", path, error);
    }
}

Model ModelOf(const fs::path& path) noexcept {
    return {KindOf(path)};
}

void TakePermissions(File&, const Model&, const fs::path&) {
    // Nothing to carry over: a file's access rights on Windows come from its folder, which the
    // temporary file beside it inherits as well, and the one attribute that guards a file
    // (read-only) is never on a file that may be replaced.
}

void Sync(File& file, const fs::path& path) {
    // _commit is FlushFileBuffers on the descriptor's handle.
    if (::_commit(file.descriptor()) != 0) {
        FailErrno("cannot write", path);
    }
}

void SyncAndClose(File& file, const fs::path& path) {
    Sync(file, path);
    if (::_close(file.release()) != 0) {
        FailErrno("cannot write", path);
    }
}

void CheckWritable(const fs::path& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
            return;
        }
        Fail("cannot change", path, FromWindowsError(error));
    }
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) {
        Fail("cannot change", path, std::make_error_code(std::errc::permission_denied));
    }
}

FileIdentity IdentityOf(File& file, const fs::path& path) {
    return IdentityOfHandle(HandleOf(file), path);
}

FileIdentity IdentityOf(const fs::path& path) {
    const MetadataHandle handle(path);
    if (!handle.valid()) {
        FailLastError("cannot read", path);
    }
    return IdentityOfHandle(handle.get(), path);
}

std::vector<FolderEntry> ReadFolder(const fs::path& folder) {
    WIN32_FIND_DATAW data{};
    const fs::path pattern = folder / L"*";
    HANDLE search = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch,
                                     nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (search == INVALID_HANDLE_VALUE) {
        FailLastError("cannot read the folder", folder);
    }
    std::vector<FolderEntry> entries;
    do {
        // The UTF-16 itself: a name with a lone surrogate must survive as it is.
        entries.push_back(
            {fs::path(data.cFileName), (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0,
             (data.dwFileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) != 0});
    } while (FindNextFileW(search, &data));
    const DWORD error = GetLastError();
    FindClose(search);
    if (error != ERROR_NO_MORE_FILES) {
        Fail("cannot read the folder", folder, FromWindowsError(error));
    }
    return entries;
}

void LearnAboutFolder(const fs::path&) noexcept {
    // MoveFileEx's write-through flag is the whole of a rename's keeping here.
}

void ReplaceWith(const fs::path& from, const fs::path& to) {
    // One rename that replaces the old file and returns only once it is on the disk. Windows
    // refuses it while another reader has the old file open: a virus scanner, the search indexer,
    // or this program's own comparison of the pair in the background, each for a moment. Only
    // one that keeps it open for over a second is told.
    constexpr int kAttempts = 25;
    for (int attempt = 1;; ++attempt) {
        if (MoveFileExW(from.c_str(), to.c_str(),
                        MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            return;
        }
        const DWORD error = GetLastError();
        if ((error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION) ||
            attempt == kAttempts) {
            Fail("cannot replace", to, FromWindowsError(error));
        }
        Sleep(40);
    }
}

bool PlaceNew(const fs::path& from, const fs::path& to) {
    return files::RenameNoReplace(from, to);  // written through
}

bool StampsAreCoarse(const FileIdentity&) {
    // A copy's source is opened with other writers shut out (OpenForCopying): it cannot change
    // while it is read, however coarse its times.
    return false;
}

File OpenIn(const FolderHandle& folder, const fs::path& name) {
    // The folder is held open without leave to rename or remove it, so its path still leads to it.
    return OpenForReading(JoinPath(folder.path(), name));
}

fs::path StoredName(const fs::path& path) {
    // A search for the one name, without wildcards, answers with the entry as the folder spells it.
    WIN32_FIND_DATAW data{};
    HANDLE search =
        FindFirstFileExW(path.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) {
        FailLastError("cannot look up", path);
    }
    FindClose(search);
    return fs::path(data.cFileName);
}

namespace {

// GetShortPathNameW and GetLongPathNameW: asked for the size first, then for the text.
template <class Call>
fs::path ConvertedPath(const fs::path& path, Call call) noexcept {
    try {
        const DWORD size = call(path.c_str(), nullptr, 0);
        if (size == 0) {
            return {};
        }
        std::wstring text(size, L'\0');
        const DWORD written = call(path.c_str(), text.data(), size);
        if (written == 0 || written >= size) {
            return {};
        }
        text.resize(written);
        return fs::path(text);
    } catch (...) {
        return {};
    }
}

}  // namespace

fs::path ShortPathOf(const fs::path& path) noexcept {
    return ConvertedPath(path, GetShortPathNameW);
}

fs::path LongPathOf(const fs::path& path) noexcept {
    return ConvertedPath(path, GetLongPathNameW);
}

}  // namespace files::native

// Folder handles and claims: a folder held without leave to rename or remove it, a file held
// with the right to delete it and other writers shut out, and deleted through that handle.
namespace files {
namespace {

HANDLE HandleOf(const FolderHandle& folder) {
    return reinterpret_cast<HANDLE>(folder.native());
}

fs::path PathIn(const FolderHandle& folder, const fs::path& name) {
    return JoinPath(folder.path(), name);
}

}  // namespace

FolderHandle::FolderHandle(const fs::path& path) : path_(path), handle_(-1) {
    const fs::path& folder = path_;
    constexpr DWORD kAccess = FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | SYNCHRONIZE;
    HANDLE handle = CreateFileW(folder.c_str(), kAccess, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE && GetLastError() == ERROR_SHARING_VIOLATION) {
        // Another program holds the folder with the right to delete it (rare): then only the
        // checks on each file guard the steps.
        handle = CreateFileW(folder.c_str(), kAccess,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    }
    if (handle == INVALID_HANDLE_VALUE) {
        native::FailLastError("cannot open the folder", folder);
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(handle, &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        CloseHandle(handle);
        native::FailErrno("cannot open the folder", folder, ENOTDIR);
    }
    handle_ = reinterpret_cast<std::intptr_t>(handle);
}

FolderHandle::~FolderHandle() {
    CloseHandle(HandleOf(*this));
}

FileIdentity FolderHandle::identity() const {
    return native::IdentityOfHandle(HandleOf(*this), path_);
}

EntryStatus StatusIn(const FolderHandle& folder, const fs::path& name) noexcept {
    EntryStatus status;
    try {
        const fs::path path = PathIn(folder, name);
        switch (native::KindOf(path)) {
            case native::Kind::Missing: {
                // Read at once: KindOf's look is the last call that set it.
                const std::error_code error = native::FromWindowsError(GetLastError());
                if (error != std::errc::no_such_file_or_directory) {
                    status.error = error;
                }
                return status;
            }
            case native::Kind::Folder:
                status.kind = EntryKind::Folder;
                return status;
            case native::Kind::Special:
                status.kind = EntryKind::Special;
                return status;
            case native::Kind::Regular:
                status.identity = native::IdentityOf(path);
                status.kind = EntryKind::Regular;
                return status;
        }
    } catch (const fs::filesystem_error& failure) {
        status = EntryStatus();
        status.error = failure.code();
    } catch (...) {
        status = EntryStatus();
        status.error = std::make_error_code(std::errc::not_enough_memory);
    }
    return status;
}

namespace {

// Renames the open file in its folder, never over another file (ERROR_ALREADY_EXISTS then).
bool RenameHandle(HANDLE handle, const fs::path& to) {
    const std::wstring& target = to.native();
    std::vector<char> buffer(sizeof(FILE_RENAME_INFO) + target.size() * sizeof(wchar_t));
    auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    info->ReplaceIfExists = FALSE;
    info->RootDirectory = nullptr;
    info->FileNameLength = static_cast<DWORD>(target.size() * sizeof(wchar_t));
    std::copy(target.begin(), target.end(), info->FileName);
    return SetFileInformationByHandle(handle, FileRenameInfo, info,
                                      static_cast<DWORD>(buffer.size())) != 0;
}

bool NameTaken(DWORD error) {
    return error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS;
}

HANDLE ClaimedHandle(int descriptor) {
    return reinterpret_cast<HANDLE>(::_get_osfhandle(descriptor));
}

}  // namespace

Claim::Claim(FolderHandle& folder, const fs::path& name) : folder_(folder), name_(name) {
    const fs::path path = PathIn(folder_, name_);
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        native::Fail("cannot delete", path, make_error_code(FileError::NotAFile));
    }
    // Readers may stay (this program's own decodes share everything), writers may not come:
    // what is compared is what is deleted. A link is claimed as itself, never its target.
    const HANDLE handle =
        CreateFileW(path.c_str(), GENERIC_READ | DELETE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                    FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        native::FailLastError("cannot delete", path);
    }
    const int d = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | _O_BINARY);
    if (d < 0) {
        CloseHandle(handle);
        native::FailErrno("cannot delete", path);
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileType(handle) != FILE_TYPE_DISK || !GetFileInformationByHandle(handle, &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        ::_close(d);
        native::Fail("cannot delete", path, make_error_code(FileError::SpecialFile));
    }
    // Moved off its name too, as on other systems: Windows itself refuses a rename over a file
    // held like this, but not every implementation of it does, and a deletion must never reach
    // a file that took the name.
    for (int attempt = 0;; ++attempt) {
        held_ = native::NewClaimName();
        if (RenameHandle(handle, PathIn(folder_, held_))) {
            break;
        }
        const DWORD error = GetLastError();
        if (!NameTaken(error) || attempt == 100) {
            ::_close(d);
            native::Fail("cannot delete", path, native::FromWindowsError(error));
        }
    }
    descriptor_ = d;
}

FileIdentity Claim::identity() const {
    return native::IdentityOfHandle(ClaimedHandle(descriptor_), PathIn(folder_, name_));
}

void Claim::CheckDeletable() const {
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileInformationByHandle(ClaimedHandle(descriptor_), &info) &&
        (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0) {
        native::Fail("cannot delete", PathIn(folder_, name_),
                     std::make_error_code(std::errc::permission_denied));
    }
}

void Claim::Delete() {
    const fs::path path = PathIn(folder_, name_);
    const HANDLE handle = ClaimedHandle(descriptor_);
    CheckDeletable();
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = TRUE;
    if (!SetFileInformationByHandle(handle, FileDispositionInfo, &disposition,
                                    sizeof disposition)) {
        native::FailLastError("cannot delete", path);
    }
    // The file goes when the handle closes, which is now.
    ::_close(descriptor_);
    descriptor_ = -1;
    settled_ = true;
}

void Claim::SetAside(const fs::path& path) {
    CheckDeletable();
    if (!RenameHandle(ClaimedHandle(descriptor_), path)) {
        native::FailLastError("cannot set aside", PathIn(folder_, name_));
    }
    ::_close(descriptor_);
    descriptor_ = -1;
    settled_ = true;
}

bool RenameNoReplace(const fs::path& from, const fs::path& to) {
    const fs::path& source = from;
    if (MoveFileExW(source.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH)) {
        return true;
    }
    const DWORD error = GetLastError();
    if (NameTaken(error)) {
        return false;
    }
    native::Fail("cannot rename", source, native::FromWindowsError(error));
}

bool MoveIntoAsideFolder(const fs::path& from, const fs::path& to) {
    return RenameNoReplace(from, to);  // never replaces here
}

bool HardLink(const fs::path& existing, const fs::path& link) {
    const fs::path& source = existing;
    if (CreateHardLinkW(link.c_str(), source.c_str(), nullptr)) {
        return true;
    }
    const DWORD error = GetLastError();
    if (error == ERROR_INVALID_FUNCTION || error == ERROR_NOT_SUPPORTED ||
        error == ERROR_NOT_SAME_DEVICE) {
        return false;
    }
    native::Fail("cannot link", source, native::FromWindowsError(error));
}

fs::path native::MakeAsideFolder(const fs::path& aside) {
    const fs::path& path = aside;
    if (!CreateDirectoryW(path.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
        native::FailLastError("cannot make the undo folder", path);
    }
    const DWORD attributes = GetFileAttributesW(path.c_str());
    // Only a folder of its own: a junction there could lead the photos set aside anywhere.
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
        (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        native::Fail("cannot use the undo folder", path, make_error_code(FileError::NotAFile));
    }
    if ((attributes & FILE_ATTRIBUTE_HIDDEN) == 0) {
        SetFileAttributesW(path.c_str(), attributes | FILE_ATTRIBUTE_HIDDEN);
    }
    return aside;
}

fs::path Claim::PutBack() {
    if (settled_) {
        return name_;
    }
    const HANDLE handle = ClaimedHandle(descriptor_);
    fs::path target = name_;
    for (int attempt = 1; !RenameHandle(handle, PathIn(folder_, target)); ++attempt) {
        const DWORD error = GetLastError();
        if (!NameTaken(error) || attempt == 100) {
            native::Fail("cannot put back", PathIn(folder_, held_),
                         native::FromWindowsError(error));
        }
        target = native::KeptName(name_, attempt);
    }
    ::_close(descriptor_);
    descriptor_ = -1;
    settled_ = true;
    return target;
}

}  // namespace files
