/*
 * Brings about real refusals from the kernel, so that file code under test meets true error codes.
 * A Make function changes the system first and builds its object only once that has worked; on
 * failure it returns null and leaves the reason in whyNot. The object's destructor takes the
 * change back, so it has to go before the test's folder is cleaned up. Where root's rights are
 * missing, the folder and full disk cases fall back on permission bits and a file size limit.
 */
#include <fcntl.h>
#include <grp.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "failing_files.h"

namespace testing_support {
namespace {

// Reads errno, so it has to run straight after the call that failed, before another call can
// overwrite it.
std::string Reason(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}

// Serves files and folders, to set the flag and to clear it: an immutable file can still be opened
// for reading, and the flag calls need no more than that. O_NONBLOCK keeps the open from waiting
// on a FIFO.
bool SetImmutable(const std::filesystem::path& path, bool immutable, std::string& whyNot) {
    const int d = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (d < 0) {
        whyNot = Reason("cannot open the file");
        return false;
    }
    int flags = 0;
    bool done = ::ioctl(d, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        // The kernel takes the whole set of flags back, so the others must be carried along:
        // 0x80000 becomes 0x80010 with the immutable bit 0x10, and 0x80000 again when it is
        // cleared.
        flags = immutable ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        done = ::ioctl(d, FS_IOC_SETFLAGS, &flags) == 0;
    }
    // The reason is built before close, which may change errno.
    if (!done) {
        whyNot =
            Reason("cannot make the file immutable (needs CAP_LINUX_IMMUTABLE and ext4 or xfs)");
    }
    ::close(d);
    return done;
}

}  // namespace

std::unique_ptr<UnchangeableFile> UnchangeableFile::Make(const std::filesystem::path& path,
                                                         std::string& whyNot) {
    if (!SetImmutable(path, true, whyNot)) {
        return nullptr;
    }
    // Plain new, because make_unique cannot reach the private constructor.
    return std::unique_ptr<UnchangeableFile>(new UnchangeableFile(path));
}

std::error_code UnchangeableFile::Refusal() {
    return std::make_error_code(std::errc::operation_not_permitted);
}

UnchangeableFile::~UnchangeableFile() {
    std::string ignored;
    SetImmutable(path_, false, ignored);
}

std::unique_ptr<FileInUse> FileInUse::Make(const std::filesystem::path&, std::string& whyNot) {
    whyNot = "an open file does not stop others from replacing or deleting it here";
    return nullptr;
}

FileInUse::~FileInUse() = default;

std::unique_ptr<UnwritableFolder> UnwritableFolder::Make(const std::filesystem::path& folder,
                                                         std::string& whyNot) {
    // When this fails and chmod below succeeds, whyNot keeps the first reason although an object
    // is returned: test the pointer, not the text.
    if (SetImmutable(folder, true, whyNot)) {
        return std::unique_ptr<UnwritableFolder>(new UnwritableFolder(folder, true));
    }
    // Without the privilege, taking the write permission away does the same for this user.
    if (::geteuid() == 0 || ::chmod(folder.c_str(), 0555) != 0) {
        whyNot += "; " + Reason("cannot take the write permission away");
        return nullptr;
    }
    return std::unique_ptr<UnwritableFolder>(new UnwritableFolder(folder, false));
}

UnwritableFolder::~UnwritableFolder() {
    std::string ignored;
    if (immutable_) {
        SetImmutable(folder_, false, ignored);
    } else {
        ::chmod(folder_.c_str(), 0755);
    }
}

std::unique_ptr<HeldOpen> HeldOpen::Make(const std::filesystem::path& path, std::string& whyNot) {
    const int d = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    // flock belongs to this opening of the file, so a second open conflicts with it even inside
    // the same process. LOCK_NB makes a file already locked a failure instead of a wait.
    if (d < 0 || ::flock(d, LOCK_EX | LOCK_NB) != 0) {
        whyNot = Reason("cannot open and lock the file");
        if (d >= 0) {
            ::close(d);
        }
        return nullptr;
    }
    return std::unique_ptr<HeldOpen>(new HeldOpen(d));
}

HeldOpen::~HeldOpen() {
    ::close(static_cast<int>(handle_));
}

std::unique_ptr<FullDisk> FullDisk::Make(const std::filesystem::path& folder, std::size_t room,
                                         std::string& whyNot) {
    // tmpfs counts in whole pages: with 4096-byte pages, a room of 10000 gives 3 pages, 12288
    // bytes. Room must be above 0, since tmpfs takes size=0 as no limit.
    const std::string options = "size=" + std::to_string(room) + ",mode=0755";
    if (::mount("lunetra-test", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) ==
        0) {
        std::cout << "Full disk: a tmpfs of " << options << '\n';
        std::unique_ptr<FullDisk> disk(new FullDisk(folder));
        disk->mounted_ = true;
        return disk;
    }
    const std::string noMount = Reason("cannot mount a small tmpfs");
    // Without a mount, a file size limit makes writes fail in the same place; the signal it
    // raises is ignored so that the write reports EFBIG instead of ending the process.
    rlimit limit{};
    if (::getrlimit(RLIMIT_FSIZE, &limit) != 0) {
        whyNot = noMount + "; " + Reason("cannot read the file size limit");
        return nullptr;
    }
    const rlim_t old = limit.rlim_cur;
    // Only the soft limit is lowered, so a process without privileges can raise it again
    // afterwards. It holds for each file alone: with a room of 8192, two files of 6000 bytes both
    // fit here, while the tmpfs would refuse the second.
    limit.rlim_cur = room;
    std::signal(SIGXFSZ, SIG_IGN);
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) {
        whyNot = noMount + "; " + Reason("cannot set a file size limit");
        return nullptr;
    }
    std::cout << "Full disk: " << noMount << "; a file size limit of " << room << " instead\n";
    std::unique_ptr<FullDisk> disk(new FullDisk(folder));
    disk->oldLimit_ = old;
    return disk;
}

std::unique_ptr<CoarseClockDisk> CoarseClockDisk::Make(const std::filesystem::path& folder,
                                                       std::string& whyNot) {
    // mke2fs and mount(8) find and set up the loop device, which mount(2) alone does not.
    const std::string image = folder.native() + ".ext4";
    // Inodes of 128 bytes have no place for the fractions of a second, which is what makes the
    // clock coarse. The steps are chained, so mount runs only on an image that was made.
    const std::string make = "truncate -s 32M '" + image + "' && mke2fs -q -F -t ext4 -I 128 '" +
                             image + "' 2>/dev/null && mount -o loop '" + image + "' '" +
                             folder.native() + "' 2>/dev/null";
    // The last step may be the one that failed, with the image already written, so it is deleted
    // here too.
    if (std::system(make.c_str()) != 0) {
        ::unlink(image.c_str());
        whyNot = "cannot mount an ext4 image with 128-byte inodes (needs root and loop devices)";
        return nullptr;
    }
    return std::unique_ptr<CoarseClockDisk>(new CoarseClockDisk(folder, image));
}

CoarseClockDisk::~CoarseClockDisk() {
    ::umount2(folder_.c_str(), MNT_DETACH);
    ::unlink(image_.c_str());
}

FullDisk::~FullDisk() {
    // A lazy unmount succeeds even while a file there is still open. The limit and the signal were
    // not touched in this case.
    if (mounted_) {
        ::umount2(folder_.c_str(), MNT_DETACH);
        return;
    }
    rlimit limit{};
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0) {
        // The limit goes back up before the signal gets its default action again; the other way
        // round, a write in between could end the process.
        limit.rlim_cur = static_cast<rlim_t>(oldLimit_);
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    std::signal(SIGXFSZ, SIG_DFL);
}

std::filesystem::path MakeNotAFile(const std::filesystem::path& path, NotAFile kind,
                                   std::string& whyNot) {
    const int made = kind == NotAFile::Fifo ? ::mkfifo(path.c_str(), 0600)
                                            : ::symlink("/dev/zero", path.c_str());
    if (made != 0) {
        whyNot = Reason(kind == NotAFile::Fifo ? "cannot make a FIFO" : "cannot link to /dev/zero");
        return {};
    }
    return path;
}

bool ReleaseFifoReader(const std::filesystem::path& path) {
    // Without a reader, a non-blocking open for writing fails at once.
    const int d = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (d < 0) {
        return false;
    }
    ::close(d);
    return true;
}

// In the child, only the returned text comes back: changes that work makes to captured variables
// are lost with the child. An exception reaches the caller when run in this process, but comes
// back as text starting with "threw: " from the child.
std::optional<std::string> AsUserWithoutRights(const std::function<std::string()>& work,
                                               std::string& whyNot) {
    if (::geteuid() != 0) {
        return work();
    }
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0) {
        whyNot = Reason("cannot make a pipe");
        return std::nullopt;
    }
    const pid_t child = ::fork();
    if (child < 0) {
        whyNot = Reason("cannot start a child process");
        ::close(pipe[0]);
        ::close(pipe[1]);
        return std::nullopt;
    }
    if (child == 0) {
        // The child: nobody from here on, and gone without the parent's exit handlers.
        ::close(pipe[0]);
        constexpr uid_t kNobody = 65534;
        // Groups go first, because once the user is changed the process may no longer change them.
        // Setting the real, effective and saved ids leaves no way back to root.
        if (::setgroups(0, nullptr) != 0 || ::setresgid(kNobody, kNobody, kNobody) != 0 ||
            ::setresuid(kNobody, kNobody, kNobody) != 0) {
            ::_exit(2);
        }
        std::string said;
        try {
            said = work();
        } catch (const std::exception& failure) {
            said = std::string("threw: ") + failure.what();
        }
        // A write may take only part of the text: if 3 of 5 bytes go, the next round offers the
        // last 2.
        for (std::size_t at = 0; at < said.size();) {
            const ssize_t written = ::write(pipe[1], said.data() + at, said.size() - at);
            if (written <= 0) {
                ::_exit(3);
            }
            at += static_cast<std::size_t>(written);
        }
        ::_exit(0);
    }
    ::close(pipe[1]);
    std::string said;
    char buffer[4096];
    // Read to the end before waiting for the child, which would otherwise block on a full pipe
    // while the parent waits for it. The end comes only because the parent has closed its own
    // writing end. An interrupted read is simply tried again.
    for (ssize_t got; (got = ::read(pipe[0], buffer, sizeof buffer)) != 0;) {
        if (got < 0 && errno != EINTR) {
            break;
        }
        if (got > 0) {
            said.append(buffer, static_cast<std::size_t>(got));
        }
    }
    ::close(pipe[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // Exit codes 2 and 3 above and death by a signal all end here, and text received so far is
    // dropped.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        whyNot = "the child process could not become the user nobody, or did not end well";
        return std::nullopt;
    }
    return said;
}

}  // namespace testing_support
