/*
 * Makes the refusals that Windows offers to an ordinary process: the read-only attribute and the
 * share modes of an open handle. The remaining kinds return null, an empty path or nothing, with a
 * reason that a test can give when it skips. What was set or opened is undone by the object's
 * destructor, which has to run before the test deletes its files.
 */
#include <windows.h>

#include "failing_files.h"
#include "files/paths.h"

namespace testing_support {

std::unique_ptr<UnchangeableFile> UnchangeableFile::Make(const std::filesystem::path& path,
                                                         std::string& whyNot) {
    const std::wstring wide = std::filesystem::path(path).wstring();
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    // The failure value has every bit set, so it must be ruled out before the attribute is added.
    // The call replaces the whole set, hence the old bits go along: 0x20 becomes 0x21.
    if (attributes == INVALID_FILE_ATTRIBUTES ||
        !SetFileAttributesW(wide.c_str(), attributes | FILE_ATTRIBUTE_READONLY)) {
        whyNot = "cannot set the read-only attribute, error " + std::to_string(GetLastError());
        return nullptr;
    }
    return std::unique_ptr<UnchangeableFile>(new UnchangeableFile(path));
}

std::error_code UnchangeableFile::Refusal() {
    return std::make_error_code(std::errc::permission_denied);
}

UnchangeableFile::~UnchangeableFile() {
    const std::wstring wide = std::filesystem::path(path_).wstring();
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    // A file that is gone by now needs nothing undone.
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        SetFileAttributesW(wide.c_str(), attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
    }
}

std::unique_ptr<FileInUse> FileInUse::Make(const std::filesystem::path& path, std::string& whyNot) {
    // Shared for reading only, as a viewer or editor that has the photo open may hold it.
    const HANDLE handle =
        CreateFileW(std::filesystem::path(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    // CreateFileW reports failure with this value, not with null.
    if (handle == INVALID_HANDLE_VALUE) {
        whyNot = "cannot open the file, error " + std::to_string(GetLastError());
        return nullptr;
    }
    return std::unique_ptr<FileInUse>(new FileInUse(handle));
}

FileInUse::~FileInUse() {
    CloseHandle(static_cast<HANDLE>(handle_));
}

std::unique_ptr<UnwritableFolder> UnwritableFolder::Make(const std::filesystem::path&,
                                                         std::string& whyNot) {
    // The read-only attribute of a folder does not keep files out; only its access control
    // list does, which wine does not enforce.
    whyNot = "a folder's access control list cannot be set to refuse new files here";
    return nullptr;
}

// No object of this class is made here, but the unique_ptr that Make returns still needs a
// destructor to link against.
UnwritableFolder::~UnwritableFolder() = default;

std::unique_ptr<HeldOpen> HeldOpen::Make(const std::filesystem::path& path, std::string& whyNot) {
    // Others may read and write the file meanwhile, but deleting or renaming it fails, since
    // FILE_SHARE_DELETE is left out.
    const HANDLE handle = CreateFileW(
        std::filesystem::path(path).c_str(), GENERIC_READ | GENERIC_WRITE,
        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        whyNot = "cannot open the file, error " + std::to_string(GetLastError());
        return nullptr;
    }
    // The field is an integer because it holds a file descriptor on Linux; the destructor casts it
    // back to a handle.
    return std::unique_ptr<HeldOpen>(new HeldOpen(reinterpret_cast<std::intptr_t>(handle)));
}

HeldOpen::~HeldOpen() {
    CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

std::unique_ptr<FullDisk> FullDisk::Make(const std::filesystem::path&, std::size_t,
                                         std::string& whyNot) {
    whyNot = "no small disk can be made here without administrator tools";
    return nullptr;
}

FullDisk::~FullDisk() = default;

std::unique_ptr<CoarseClockDisk> CoarseClockDisk::Make(const std::filesystem::path&,
                                                       std::string& whyNot) {
    whyNot =
        "no disk of another file system can be mounted without administrator tools; a "
        "copy's source is opened with writers shut out on Windows, so its clock is not "
        "relied on";
    return nullptr;
}

CoarseClockDisk::~CoarseClockDisk() = default;

std::filesystem::path MakeNotAFile(const std::filesystem::path& path, NotAFile kind,
                                   std::string& whyNot) {
    if (kind == NotAFile::Fifo) {
        whyNot = "a folder on Windows holds no FIFO";
        return {};
    }
    // Nothing is created on the disk and no file appears at path, so the caller has to open the
    // returned path.
    return files::JoinPath(files::SplitAtLastSeparator(path).folder, "NUL");
}

// No FIFO can be made here, so no reader can be waiting on one.
bool ReleaseFifoReader(const std::filesystem::path&) {
    return false;
}

// work is not run at all, so a test has to check for a value before it looks at the text.
std::optional<std::string> AsUserWithoutRights(const std::function<std::string()>&,
                                               std::string& whyNot) {
    whyNot = "Windows' folders have no permission bits to take a listing away";
    return std::nullopt;
}

}  // namespace testing_support
