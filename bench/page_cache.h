// Dropping a file from the page cache, so that the next read of it comes from the disk: what a
// benchmark needs to time a cold read without dropping every other program's cached files too.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <string>

// Writes the file's dirty pages out, then drops all its pages from the page cache.
inline void DropFromPageCache(const std::string& path) {
    const int d = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (d < 0) {
        return;
    }
    ::fdatasync(d);
    ::posix_fadvise(d, 0, 0, POSIX_FADV_DONTNEED);
    ::close(d);
}
