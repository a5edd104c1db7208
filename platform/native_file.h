// The few file operations that differ between Windows and POSIX systems, behind one interface;
// native_file_posix.cpp and native_file_windows.cpp implement it, and CMake picks one.
// Every failure throws std::filesystem::filesystem_error naming the path.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string_view>

namespace platform::native {

// An open file descriptor, closed when it goes out of scope.
class File {
public:
    explicit File(int descriptor = -1) : descriptor_(descriptor) {}
    File(File&& other) noexcept : descriptor_(other.release()) {}
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    ~File();

    int descriptor() const { return descriptor_; }
    int release() {
        const int d = descriptor_;
        descriptor_ = -1;
        return d;
    }

private:
    int descriptor_;
};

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

// Renames `from` over `to` in one step, replacing it, and makes the rename durable.
void ReplaceWith(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace platform::native
