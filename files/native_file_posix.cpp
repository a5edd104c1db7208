#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

#include "files/file_system.h"
#include "files/internal/native_file.h"

namespace fs = std::filesystem;

namespace files::native {
namespace {

[[noreturn]] void Fail(const char* what, const fs::path& path, int error = errno) {
    throw fs::filesystem_error(what, path, std::error_code(error, std::generic_category()));
}

[[noreturn]] void FailNotAFile(const fs::path& path, mode_t mode) {
    if (S_ISDIR(mode)) {
        Fail("cannot read", path, EISDIR);
    }
    throw fs::filesystem_error("cannot read", path, make_error_code(FileError::NotAFile));
}

mode_t DefaultMode() {
    // umask can only be read by setting it; the program has no threads that create files.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

}  // namespace

void CloseDescriptor(int descriptor) noexcept {
    ::close(descriptor);
}

File OpenForReading(const fs::path& path) {
    // Some devices act on being opened (a tape rewinds): what is no file is not even opened.
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        FailNotAFile(path, info.st_mode);
    }
    // The check again on what was opened, which may have been swapped since; without
    // O_NONBLOCK, opening a FIFO waits for a writer that may never come.
    const int d = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (d < 0) {
        Fail("cannot open", path);
    }
    File file(d);
    if (::fstat(d, &info) != 0) {
        Fail("cannot read", path);
    }
    if (!S_ISREG(info.st_mode)) {
        FailNotAFile(path, info.st_mode);
    }
    // Reads of a regular file wait for the disk as they always do.
    const int flags = ::fcntl(d, F_GETFL);
    if (flags == -1 || ::fcntl(d, F_SETFL, flags & ~O_NONBLOCK) == -1) {
        Fail("cannot read", path);
    }
    return file;
}

File CreateTemporaryBeside(const fs::path& beside, fs::path& created) {
    // A hidden name beside the destination: ".smith.jpg.lunetra-XXXXXX".
    fs::path hidden = beside.parent_path();
    hidden /= ".";
    hidden += beside.filename();
    hidden += ".lunetra-XXXXXX";
    std::string name = hidden.string();
    const int d = ::mkostemp(name.data(), O_CLOEXEC);
    if (d < 0) {
        Fail("cannot create a temporary file beside", beside);
    }
    created = name;
    return File(d);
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

void TakePermissions(File& file, const fs::path* model, const fs::path& path) {
    struct stat info {};
    if (model != nullptr && ::stat(model->c_str(), &info) == 0) {
        // Keeping the owner needs privileges most users lack; the permissions are what matter.
        [[maybe_unused]] const int ignored = ::fchown(file.descriptor(), info.st_uid, info.st_gid);
        if (::fchmod(file.descriptor(), info.st_mode & 07777) != 0) {
            Fail("cannot set permissions of", path);
        }
        return;
    }
    if (::fchmod(file.descriptor(), DefaultMode()) != 0) {
        Fail("cannot set permissions of", path);
    }
}

void SyncAndClose(File& file, const fs::path& path) {
    if (::fsync(file.descriptor()) != 0) {
        Fail("cannot write", path);
    }
    if (::close(file.release()) != 0) {
        Fail("cannot write", path);
    }
}

void CheckWritable(const fs::path& path) {
    if (::access(path.c_str(), W_OK) != 0 && errno != ENOENT) {
        Fail("cannot change", path);
    }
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

}  // namespace files::native
