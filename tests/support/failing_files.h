// Files and disks that refuse the program, for the failure cases of the file tests: a file that
// no one may change (immutable on Linux, which stops even root; the read-only attribute on
// Windows) and a folder on a disk that is full. Each undoes itself when it goes.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <utility>

namespace testing_support {

class UnchangeableFile {
public:
    // Nothing, with the reason in whyNot, when this system or file system does not allow it.
    static std::unique_ptr<UnchangeableFile> Make(const std::string& path, std::string& whyNot);
    ~UnchangeableFile();
    UnchangeableFile(const UnchangeableFile&) = delete;
    UnchangeableFile& operator=(const UnchangeableFile&) = delete;

private:
    explicit UnchangeableFile(std::string path) : path_(std::move(path)) {}
    std::string path_;
};

// Writing into `folder` (an empty folder) fails for lack of space once its files would grow past
// `room` bytes: a small disk mounted there, or where mounting is not allowed, a limit on the size
// of every file the process writes (which writes fail alike, with "File too large").
class FullDisk {
public:
    static std::unique_ptr<FullDisk> Make(const std::string& folder, std::size_t room,
                                          std::string& whyNot);
    ~FullDisk();
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

    // How the disk was made full, for the test's log.
    const std::string& how() const { return how_; }

private:
    FullDisk(std::string folder, std::string how)
        : folder_(std::move(folder)), how_(std::move(how)) {}
    std::string folder_;
    std::string how_;
    bool mounted_ = false;
    std::size_t oldLimit_ = 0;
};

}  // namespace testing_support
