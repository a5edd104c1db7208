#include "files/same_contents.h"

#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "files/internal/native_file.h"
#include "files/paths.h"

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

// The buffer pairs of comparisons that have ended, kept for the next ones: thousands of pairs in a
// row would otherwise each map, fault in and zero half a megabyte first. Kept here rather than
// per thread, because a thread_local with a destructor crashes at thread exit with mingw-w64's
// runtime, which may free the thread's storage before the destructor runs.
class Buffers {
public:
    Buffers() {
        const std::lock_guard lock(mutex_);
        if (!spare_.empty()) {
            buffers_ = std::move(spare_.back());
            spare_.pop_back();
        }
        if (!buffers_) {
            buffers_.reset(new char[2 * kCompareChunk]);
        }
    }
    ~Buffers() {
        const std::lock_guard lock(mutex_);
        // As many as there are workers comparing at once, by default; more are given back.
        if (spare_.size() < 4) {
            spare_.push_back(std::move(buffers_));
        }
    }
    Buffers(const Buffers&) = delete;
    Buffers& operator=(const Buffers&) = delete;

    char* first() const { return buffers_.get(); }
    char* second() const { return buffers_.get() + kCompareChunk; }

private:
    std::unique_ptr<char[]> buffers_;
    static inline std::mutex mutex_;
    static inline std::vector<std::unique_ptr<char[]>> spare_;
};

}  // namespace

bool SameContents(std::string_view file1, std::string_view file2, FileIdentity* identity1,
                  FileIdentity* identity2) {
    const fs::path path1 = ToPath(file1);
    const fs::path path2 = ToPath(file2);
    native::File first = native::OpenForReading(path1);
    native::File second = native::OpenForReading(path2);
    if (identity1 != nullptr) {
        *identity1 = native::IdentityOf(first, path1);
    }
    if (identity2 != nullptr) {
        *identity2 = native::IdentityOf(second, path2);
    }
    const Buffers buffers;
    char* const buffer1 = buffers.first();
    char* const buffer2 = buffers.second();
    for (;;) {
        const std::size_t n1 = ReadFully(first, buffer1, kCompareChunk, path1);
        const std::size_t n2 = ReadFully(second, buffer2, kCompareChunk, path2);
        if (n1 != n2 || std::memcmp(buffer1, buffer2, n1) != 0) {
            return false;
        }
        if (n1 < kCompareChunk) {
            return true;
        }
    }
}

}  // namespace files
