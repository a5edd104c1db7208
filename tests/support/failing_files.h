// Files and disks that refuse the program, for the failure cases of the file tests: a file that
// no one may change (immutable on Linux, which stops even root; the read-only attribute on
// Windows), a file in use, and a folder on a disk that is full. Each undoes itself when it goes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <system_error>
#include <utility>

namespace testing_support {

class UnchangeableFile {
public:
    // Nothing, with the reason in whyNot, when this system or file system does not allow it.
    static std::unique_ptr<UnchangeableFile> Make(const std::filesystem::path& path,
                                                  std::string& whyNot);
    // What the system answers a change or deletion of such a file with: EPERM for an immutable
    // file, EACCES for a read-only one.
    static std::error_code Refusal();
    ~UnchangeableFile();
    UnchangeableFile(const UnchangeableFile&) = delete;
    UnchangeableFile& operator=(const UnchangeableFile&) = delete;

private:
    explicit UnchangeableFile(std::filesystem::path path) : path_(std::move(path)) {}
    std::filesystem::path path_;
};

// A file held open by another program that lets no one else change or delete it: Windows' share
// modes. Other systems have no such lock, so Make says why not there.
class FileInUse {
public:
    static std::unique_ptr<FileInUse> Make(const std::filesystem::path& path, std::string& whyNot);
    ~FileInUse();
    FileInUse(const FileInUse&) = delete;
    FileInUse& operator=(const FileInUse&) = delete;

private:
    explicit FileInUse(void* handle) : handle_(handle) {}
    void* handle_;
};

// A folder that takes no new file, while the files already in it can still be written: immutable
// on Linux (which stops root too), or without write permission where that is not allowed.
class UnwritableFolder {
public:
    static std::unique_ptr<UnwritableFolder> Make(const std::filesystem::path& folder,
                                                  std::string& whyNot);
    ~UnwritableFolder();
    UnwritableFolder(const UnwritableFolder&) = delete;
    UnwritableFolder& operator=(const UnwritableFolder&) = delete;

private:
    UnwritableFolder(std::filesystem::path folder, bool immutable)
        : folder_(std::move(folder)), immutable_(immutable) {}
    std::filesystem::path folder_;
    bool immutable_;
};

// A file held open the way a running copy holds its temporary file: locked on POSIX systems,
// opened without leave to delete it on Windows.
class HeldOpen {
public:
    static std::unique_ptr<HeldOpen> Make(const std::filesystem::path& path, std::string& whyNot);
    ~HeldOpen();
    HeldOpen(const HeldOpen&) = delete;
    HeldOpen& operator=(const HeldOpen&) = delete;

private:
    explicit HeldOpen(std::intptr_t handle) : handle_(handle) {}
    std::intptr_t handle_;
};

// Writing into `folder` (an empty folder) fails for lack of space once its files would grow past
// `room` bytes: a small disk mounted there, or where mounting is not allowed, a limit on the size
// of every file the process writes (which writes fail alike, with "File too large").
class FullDisk {
public:
    // Says on the standard output how the disk was made full.
    static std::unique_ptr<FullDisk> Make(const std::filesystem::path& folder, std::size_t room,
                                          std::string& whyNot);
    ~FullDisk();
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

private:
    explicit FullDisk(std::filesystem::path folder) : folder_(std::move(folder)) {}
    std::filesystem::path folder_;
    bool mounted_ = false;
    std::size_t oldLimit_ = 0;
};

// A disk whose clock is kept to the second, as on FAT, exFAT, many shares and ext4 with small
// inodes, mounted at `folder` (an empty folder): a write within the same second there leaves a
// file's times as they were. Made on Linux as root (an ext4 image with 128-byte inodes on a loop
// device); elsewhere Make says why not.
class CoarseClockDisk {
public:
    static std::unique_ptr<CoarseClockDisk> Make(const std::filesystem::path& folder,
                                                 std::string& whyNot);
    ~CoarseClockDisk();
    CoarseClockDisk(const CoarseClockDisk&) = delete;
    CoarseClockDisk& operator=(const CoarseClockDisk&) = delete;

private:
    CoarseClockDisk(std::filesystem::path folder, std::filesystem::path image)
        : folder_(std::move(folder)), image_(std::move(image)) {}
    std::filesystem::path folder_;
    std::filesystem::path image_;
};

// Things in a folder that are no file to read: a FIFO, whose reader waits for a writer, and a
// device, which has no end or waits for input. Makes one of the kind and returns its path: at
// `path` on Linux (a link to /dev/zero for the device); on Windows, whose folders hold no FIFO,
// the device is the reserved name NUL in the folder of `path`. Returns empty text, with the
// reason in whyNot, where the kind cannot be made.
enum class NotAFile { Fifo, Device };
inline void PrintTo(NotAFile kind, std::ostream* out) {
    *out << (kind == NotAFile::Fifo ? "FIFO" : "device");
}
std::filesystem::path MakeNotAFile(const std::filesystem::path& path, NotAFile kind,
                                   std::string& whyNot);

// Gives a reader that waits on the FIFO at `path` a writer that closes at once, so that it reads
// the end and goes on; true when one was waiting. For a test that must fail, not hang.
bool ReleaseFifoReader(const std::filesystem::path& path);

// Runs `work` as a user with no rights beyond a person's (nobody), so that a folder's permissions
// hold as they do for a person while the tests run as root (whom they do not stop): in a child
// process on Linux as root, in this one for any other user. Returns what `work` returned (its
// account of what it saw, for the test to check); nothing, with the reason in whyNot, where
// permissions cannot be made to hold (Windows' folders have no such bits).
std::optional<std::string> AsUserWithoutRights(const std::function<std::string()>& work,
                                               std::string& whyNot);

}  // namespace testing_support

// In a test: locks the file against every change, even by root, for the rest of the test, or
// skips the test with the reason where this system cannot.
#define LOCK_OR_SKIP(lock, path)                                                     \
    std::string lock##WhyNot;                                                        \
    const auto lock = testing_support::UnchangeableFile::Make((path), lock##WhyNot); \
    if (!(lock))                                                                     \
    GTEST_SKIP() << (lock##WhyNot)

// In a test: makes the folder a full disk with `room` bytes free for the rest of the test, or
// skips the test with the reason where this system cannot.
#define FULL_DISK_OR_SKIP(disk, folder, room)                                          \
    std::string disk##WhyNot;                                                          \
    const auto disk = testing_support::FullDisk::Make((folder), (room), disk##WhyNot); \
    if (!(disk))                                                                       \
    GTEST_SKIP() << (disk##WhyNot)
