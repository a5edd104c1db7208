#include "files/same_contents.h"

#include <cstring>
#include <memory>

#include "files/internal/native_file.h"

namespace fs = std::filesystem;

namespace files {
namespace {

// Fills the buffer from the file as far as the file goes; returns how much it holds.
std::size_t ReadFully(native::File& file, char* buffer, std::size_t size, const fs::path& path) {
    std::size_t filled = 0;
    while (filled < size) {
        const std::size_t n = native::Read(file, buffer + filled, size - filled, path);
        if (n == 0) {
            break;
        }
        filled += n;
    }
    return filled;
}

}  // namespace

namespace native {

bool SameBytes(File& first, const fs::path& firstPath, File& second, const fs::path& secondPath) {
    // Two pieces of their own per comparison, each below the size at which the allocator maps
    // fresh pages, so that thousands of pairs in a row reuse the same memory. Not a thread_local
    // buffer: with mingw-w64's threads, a thread_local object with a destructor can bring down
    // the thread as it ends.
    const std::unique_ptr<char[]> piece1(new char[kCompareChunk]);
    const std::unique_ptr<char[]> piece2(new char[kCompareChunk]);
    char* const buffer1 = piece1.get();
    char* const buffer2 = piece2.get();
    for (;;) {
        const std::size_t n1 = ReadFully(first, buffer1, kCompareChunk, firstPath);
        const std::size_t n2 = ReadFully(second, buffer2, kCompareChunk, secondPath);
        if (n1 != n2 || std::memcmp(buffer1, buffer2, n1) != 0) {
            return false;
        }
        if (n1 < kCompareChunk) {
            return true;
        }
    }
}

}  // namespace native

bool SameContents(const fs::path& file1, const fs::path& file2, FileIdentity* identity1,
                  FileIdentity* identity2) {
    const fs::path& path1 = file1;
    const fs::path& path2 = file2;
    native::File first = native::OpenForReading(path1);
    native::File second = native::OpenForReading(path2);
    if (identity1 != nullptr) {
        *identity1 = native::IdentityOf(first, path1);
    }
    if (identity2 != nullptr) {
        *identity2 = native::IdentityOf(second, path2);
    }
    return native::SameBytes(first, path1, second, path2);
}

}  // namespace files
