#include "file_system.h"

#include <algorithm>
#include <array>
#include <vector>

#include "files/internal/native_file.h"
#include "files/paths.h"
#include "files/reason_category.h"

namespace fs = std::filesystem;

namespace files {
namespace {

const char* Describe(FileError reason) {
    switch (reason) {
        case FileError::SameFile:
            return "Source and destination are the same file";
        case FileError::NotAFile:
            return "Not a file";
    }
    return nullptr;
}

[[noreturn]] void Fail(const char* what, const fs::path& path, std::error_code code) {
    throw fs::filesystem_error(what, path, code);
}

[[noreturn]] void Fail(const char* what, const fs::path& first, const fs::path& second,
                       std::error_code code) {
    throw fs::filesystem_error(what, first, second, code);
}

// A temporary file beside a destination that is removed unless it was renamed over it.
class Replacement {
public:
    explicit Replacement(const fs::path& destination)
        : destination_(destination),
          file_(native::CreateTemporaryBeside(destination, temporary_)) {}
    Replacement(const Replacement&) = delete;
    Replacement& operator=(const Replacement&) = delete;
    ~Replacement() {
        if (!committed_) {
            file_ = native::File();  // close before removing: Windows removes no open file
            std::error_code ignored;
            fs::remove(temporary_, ignored);
        }
    }

    void write(const char* data, std::size_t size) {
        native::WriteAll(file_, data, size, destination_);
    }

    // Permissions come from `model` when it exists, else from the user's defaults.
    void commit(const fs::path* model) {
        std::error_code error;
        const bool hasModel = model != nullptr && fs::exists(*model, error);
        native::TakePermissions(file_, hasModel ? model : nullptr, destination_);
        native::SyncAndClose(file_, destination_);
        native::ReplaceWith(temporary_, destination_);
        committed_ = true;
    }

private:
    fs::path destination_;
    fs::path temporary_;
    native::File file_;
    bool committed_ = false;
};

// A destination that is a symbolic link is written through, as writing to its path always did,
// rather than having the link replaced by a file of its own.
fs::path ThroughLinks(const fs::path& path) {
    std::error_code error;
    if (!fs::is_symlink(path, error)) {
        return path;
    }
    fs::path target = fs::weakly_canonical(path, error);
    return error ? path : target;
}

char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EndsWithNoCase(std::string_view name, std::string_view ending) {
    if (name.size() < ending.size()) {
        return false;
    }
    const std::string_view tail = name.substr(name.size() - ending.size());
    return std::equal(tail.begin(), tail.end(), ending.begin(),
                      [](char a, char b) { return LowerAscii(a) == LowerAscii(b); });
}

// Letter case aside first, then byte for byte, so that the order is the same every time.
int CompareNames(std::string_view a, std::string_view b) {
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        const unsigned char x = static_cast<unsigned char>(LowerAscii(a[i]));
        const unsigned char y = static_cast<unsigned char>(LowerAscii(b[i]));
        if (x != y) {
            return x < y ? -1 : 1;
        }
    }
    if (a.size() != b.size()) {
        return a.size() < b.size() ? -1 : 1;
    }
    return a.compare(b);
}

void CheckDestination(const fs::path& destination, bool overwrite) {
    std::error_code error;
    const auto status = fs::status(destination, error);
    if (!fs::exists(status)) {
        return;
    }
    if (fs::is_directory(status)) {
        Fail("cannot replace", destination, make_error_code(FileError::NotAFile));
    }
    if (!overwrite) {
        Fail("cannot replace", destination, std::make_error_code(std::errc::file_exists));
    }
    native::CheckWritable(destination);
}

}  // namespace

const std::error_category& FileErrorCategory() {
    static const ReasonCategory<FileError> category("lunetra-file", Describe);
    return category;
}

std::error_code make_error_code(FileError error) {
    return {static_cast<int>(error), FileErrorCategory()};
}

bool FileExists(std::string_view path) noexcept {
    if (path.empty()) {
        return false;
    }
    try {
        std::error_code error;
        const auto status = fs::status(ToPath(path), error);
        return fs::exists(status) && !fs::is_directory(status);
    } catch (...) {
        return false;
    }
}

bool FolderExists(std::string_view path) noexcept {
    if (path.empty()) {
        return false;
    }
    try {
        std::error_code error;
        return fs::is_directory(ToPath(path), error);
    } catch (...) {
        return false;
    }
}

bool SameFile(std::string_view first, std::string_view second) noexcept {
    try {
        std::error_code error;
        const bool same = fs::equivalent(ToPath(first), ToPath(second), error);
        return !error && same;
    } catch (...) {
        return false;
    }
}

void CopyFile(std::string_view source, std::string_view destination, bool overwrite) {
    const fs::path from = ToPath(source);
    const fs::path to = ThroughLinks(ToPath(destination));
    if (SameFile(source, destination)) {
        Fail("cannot copy", from, to, make_error_code(FileError::SameFile));
    }
    native::File input = native::OpenForReading(from);
    CheckDestination(to, overwrite);

    Replacement output(to);
    std::vector<char> buffer(1 << 20);
    for (;;) {
        const std::size_t n = native::Read(input, buffer.data(), buffer.size(), from);
        if (n == 0) {
            break;
        }
        output.write(buffer.data(), n);
    }
    std::error_code error;
    // A replaced file keeps its own permissions; a new one takes the source's.
    output.commit(fs::exists(to, error) ? &to : &from);
}

void DeleteFile(std::string_view path) {
    const fs::path file = ToPath(path);
    std::error_code error;
    const auto status = fs::symlink_status(file, error);
    if (!fs::exists(status)) {
        Fail("cannot delete", file, std::make_error_code(std::errc::no_such_file_or_directory));
    }
    if (fs::is_directory(status)) {
        Fail("cannot delete", file, make_error_code(FileError::NotAFile));
    }
    native::CheckWritable(file);
    if (!fs::remove(file, error) || error) {
        Fail("cannot delete", file,
             error ? error : std::make_error_code(std::errc::no_such_file_or_directory));
    }
}

std::uintmax_t FileSize(std::string_view path) {
    const fs::path file = ToPath(path);
    std::error_code error;
    const auto status = fs::status(file, error);
    if (fs::is_directory(status)) {
        Fail("cannot get the size of", file, make_error_code(FileError::NotAFile));
    }
    return fs::file_size(file);
}

std::chrono::system_clock::time_point LastWriteTime(std::string_view path) {
    const auto written = std::chrono::file_clock::to_sys(fs::last_write_time(ToPath(path)));
    return std::chrono::time_point_cast<std::chrono::system_clock::duration>(written);
}

std::vector<std::string> ListFiles(std::string_view folder, std::string_view extension) {
    std::vector<std::string> names;
    for (native::FolderEntry& entry : native::ReadFolder(ToPath(folder))) {
        if (entry.isFile && !entry.hidden && EndsWithNoCase(entry.name, extension)) {
            names.push_back(std::move(entry.name));
        }
    }
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return CompareNames(a, b) < 0; });
    return names;
}

std::string ReadWholeFile(std::string_view path) {
    const fs::path file = ToPath(path);
    native::File input = native::OpenForReading(file);
    std::string text;
    std::array<char, 64 * 1024> buffer{};
    for (;;) {
        const std::size_t n = native::Read(input, buffer.data(), buffer.size(), file);
        if (n == 0) {
            return text;
        }
        text.append(buffer.data(), n);
    }
}

void WriteFileAtomically(std::string_view path, std::string_view bytes) {
    const fs::path file = ThroughLinks(ToPath(path));
    CheckDestination(file, true);
    Replacement output(file);
    output.write(bytes.data(), bytes.size());
    output.commit(&file);
}

}  // namespace files
