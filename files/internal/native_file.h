// The few file operations that differ between Windows and POSIX systems, behind one interface;
// native_file_posix.cpp and native_file_windows.cpp implement it, and CMake picks one.
// Every failure throws std::filesystem::filesystem_error naming the path.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace files::native {

// Closes a descriptor, ignoring failures (SyncAndClose is where they matter).
void CloseDescriptor(int descriptor) noexcept;

// An open file descriptor, closed when it goes out of scope.
class File {
public:
    explicit File(int descriptor = -1) : descriptor_(descriptor) {}
    File(File&& other) noexcept : descriptor_(other.release()) {}
    File& operator=(File&& other) noexcept {
        if (this != &other) {
            reset(other.release());
        }
        return *this;
    }
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    ~File() { reset(-1); }

    int descriptor() const { return descriptor_; }
    int release() {
        const int d = descriptor_;
        descriptor_ = -1;
        return d;
    }

private:
    void reset(int descriptor) noexcept {
        if (descriptor_ >= 0) {
            CloseDescriptor(descriptor_);
        }
        descriptor_ = descriptor;
    }

    int descriptor_;
};

// Opens a regular file, or a link to one, for reading. Anything else (a folder, a FIFO, a
// device) is refused without waiting on it: reading those would block or never end.
File OpenForReading(const std::filesystem::path& path);

// Creates a new, empty file with a unique name in the folder of `beside`; its path goes to
// `created`.
File CreateTemporaryBeside(const std::filesystem::path& beside, std::filesystem::path& created);

// Reads up to size bytes; 0 at the end of the file.
std::size_t Read(File& file, char* buffer, std::size_t size, const std::filesystem::path& path);

// Writes every byte or throws: a short write (a full disk) is a failure, not a partial success.
void WriteAll(File& file, const char* data, std::size_t size, const std::filesystem::path& path);

// Gives the open file the permissions (and, where allowed, the owner) of `model`; a new file
// (no model) gets the defaults that the user's file-creation mask allows.
void TakePermissions(File& file, const std::filesystem::path* model,
                     const std::filesystem::path& path);

// Flushes the file's data to the disk and closes it, reporting a failure of either.
void SyncAndClose(File& file, const std::filesystem::path& path);

// Throws when the existing file must not be changed: read-only, or immutable.
void CheckWritable(const std::filesystem::path& path);

struct FolderEntry {
    std::string name;
    bool isFile = false;  // a file, or a link to one; not a folder
    bool hidden = false;  // a dot file, or on Windows the hidden or system attribute
};

// The entries of a folder, in no particular order. Throws when it cannot be read.
std::vector<FolderEntry> ReadFolder(const std::filesystem::path& folder);

// Renames `from` over `to` in one step, replacing it, and makes the rename durable.
void ReplaceWith(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace files::native
