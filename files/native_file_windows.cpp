// The Windows side of native_file.h, over the C runtime's descriptors and the wide Win32 calls,
// so that every path goes to the system as UTF-16 and never through the ANSI code page.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <random>
#include <string>
#include <system_error>

#include "files/file_system.h"
#include "files/internal/native_file.h"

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

}  // namespace

void CloseDescriptor(int descriptor) noexcept {
    ::_close(descriptor);
}

File OpenForReading(const fs::path& path) {
    // The C runtime refuses a folder with "Permission denied"; say what it is instead.
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        FailErrno("cannot read", path, EISDIR);
    }
    const int d = ::_wopen(path.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
    if (d < 0) {
        FailErrno("cannot open", path);
    }
    File file(d);
    // A reserved name (CON, NUL, COM1) in any folder opens a device, and a console or a pipe
    // waits for input that may never come: only a file on a disk is read.
    const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(d));
    if (handle == INVALID_HANDLE_VALUE || GetFileType(handle) != FILE_TYPE_DISK) {
        Fail("cannot read", path, make_error_code(FileError::NotAFile));
    }
    return file;
}

File CreateTemporaryBeside(const fs::path& beside, fs::path& created) {
    std::random_device seed;
    std::mt19937_64 random((static_cast<std::uint64_t>(seed()) << 32) ^ seed() ^
                           GetCurrentProcessId());
    const std::wstring stem = L"." + beside.filename().wstring() + L".lunetra-";
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path candidate =
            beside.parent_path() / (stem + std::to_wstring(random() % 0x100000000ULL));
        // _O_EXCL: a name that someone else holds is never opened, let alone truncated.
        const int d =
            ::_wopen(candidate.c_str(), _O_CREAT | _O_EXCL | _O_WRONLY | _O_BINARY | _O_NOINHERIT,
                     _S_IREAD | _S_IWRITE);
        if (d >= 0) {
            created = candidate;
            return File(d);
        }
        if (errno != EEXIST) {
            FailErrno("cannot create a temporary file beside", beside);
        }
    }
    FailErrno("cannot create a temporary file beside", beside, EEXIST);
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

void TakePermissions(File&, const fs::path*, const fs::path&) {
    // Nothing to carry over: a file's access rights on Windows come from its folder, which the
    // temporary file beside it inherits as well, and the one attribute that guards a file
    // (read-only) is never on a file that may be replaced.
}

void SyncAndClose(File& file, const fs::path& path) {
    // _commit is FlushFileBuffers on the descriptor's handle.
    if (::_commit(file.descriptor()) != 0) {
        FailErrno("cannot write", path);
    }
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
        const std::u8string name = fs::path(data.cFileName).u8string();
        entries.push_back(
            {std::string(name.begin(), name.end()),
             (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0,
             (data.dwFileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) != 0});
    } while (FindNextFileW(search, &data));
    const DWORD error = GetLastError();
    FindClose(search);
    if (error != ERROR_NO_MORE_FILES) {
        Fail("cannot read the folder", folder, FromWindowsError(error));
    }
    return entries;
}

void ReplaceWith(const fs::path& from, const fs::path& to) {
    // One rename that replaces the old file and returns only once it is on the disk.
    if (!MoveFileExW(from.c_str(), to.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        FailLastError("cannot replace", to);
    }
}

}  // namespace files::native
