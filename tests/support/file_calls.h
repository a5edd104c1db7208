// Watching a thread's calls into the file system: every system call that names a file (opening,
// looking at, listing) made by one thread, counted as the system sees it, whatever library makes
// it. Linux only (seccomp's notifications); elsewhere Make says why not.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace testing_support {

class FileCallWatch {
public:
    static std::unique_ptr<FileCallWatch> Make(std::string& whyNot);
    // Lets the calls of the threads run under it go on; they fail once the watch is gone, so it
    // must outlive every thread started from under it (a thread pool's too).
    ~FileCallWatch();
    FileCallWatch(const FileCallWatch&) = delete;
    FileCallWatch& operator=(const FileCallWatch&) = delete;

    // Runs `work` on a thread of its own and returns how many calls naming a file that thread
    // made itself (not the threads it started); -1 with the reason in whyNot when the system
    // refused to watch it.
    int callsOf(const std::function<void()>& work, std::string& whyNot);

    struct State;

private:
    FileCallWatch() = default;
    std::shared_ptr<State> state_;
};

}  // namespace testing_support
