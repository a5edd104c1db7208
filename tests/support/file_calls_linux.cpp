/*
 * Counts a thread's file calls by having the kernel stop each one and report it to a supervisor
 * thread. Make starts the supervisor, which idles until callsOf starts a thread, puts a filter on
 * it and publishes the listener. The supervisor then counts the calls of that thread and lets
 * every reported call go on. The two threads share only the atomics in State.
 */
#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <thread>
#include <vector>

#include "tests/support/file_calls.h"

namespace testing_support {

struct FileCallWatch::State {
    // Stays -1 until the filter is in place, and is then kept until the watch goes, because
    // threads started by work inherit the filter.
    std::atomic<int> listener{-1};
    std::atomic<bool> stopping{false};
    std::atomic<pid_t> watched{0};
    std::atomic<int> calls{0};
    std::thread supervisor;
};

namespace {

#if defined(__x86_64__)
#define WATCHED_ARCH AUDIT_ARCH_X86_64
#elif defined(__aarch64__)
#define WATCHED_ARCH AUDIT_ARCH_AARCH64
#endif

std::vector<long> FileCalls() {
    // The filter sees only the call's number, so newfstatat on an open descriptor counts as well.
    std::vector<long> calls = {SYS_openat,    SYS_newfstatat, SYS_statx,
                               SYS_faccessat, SYS_readlinkat, SYS_getdents64};
#ifdef SYS_open
    calls.insert(calls.end(), {SYS_open, SYS_stat, SYS_lstat, SYS_access, SYS_readlink});
#endif
#ifdef SYS_openat2
    calls.push_back(SYS_openat2);
#endif
#ifdef SYS_faccessat2
    calls.push_back(SYS_faccessat2);
#endif
    return calls;
}

// Every call naming a file goes to the listener; the rest run as ever.
int InstallFilter(std::string& whyNot) {
#ifdef WATCHED_ARCH
    const std::vector<long> calls = FileCalls();
    std::vector<sock_filter> program;
    program.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)));
    // Call numbers differ between architectures, so a call made under another one is let through
    // uncounted.
    program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, WATCHED_ARCH, 1, 0));
    program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    program.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)));
    const auto count = static_cast<unsigned char>(calls.size());
    for (unsigned char i = 0; i < count; ++i) {
        // A match jumps over the remaining comparisons and the ALLOW after them. With 13 calls,
        // the first skips 12 + 1 = 13 instructions and the last skips 1; both land on USER_NOTIF.
        program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<unsigned>(calls[i]),
                                   static_cast<unsigned char>(count - i), 0));
    }
    program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_USER_NOTIF));
    sock_fprog filter{static_cast<unsigned short>(program.size()), program.data()};
    // Without this the kernel refuses a filter from an unprivileged thread. Neither it nor the
    // filter can be taken off again, so this must run on a thread made for the purpose.
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) {
        whyNot = std::string("PR_SET_NO_NEW_PRIVS: ") + std::strerror(errno);
        return -1;
    }
    const long listener =
        syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_NEW_LISTENER, &filter);
    if (listener < 0) {
        whyNot = std::string("seccomp: ") + std::strerror(errno);
        return -1;
    }
    return static_cast<int>(listener);
#else
    whyNot = "no seccomp filter written for this processor";
    return -1;
#endif
}

void Supervise(FileCallWatch::State& state) {
    seccomp_notif_sizes sizes{};
    syscall(SYS_seccomp, SECCOMP_GET_NOTIF_SIZES, 0, &sizes);
    // The kernel's structures may be larger than those in the headers, so the larger size is used.
    std::vector<char> request(std::max<std::size_t>(sizes.seccomp_notif, sizeof(seccomp_notif)));
    std::vector<char> response(
        std::max<std::size_t>(sizes.seccomp_notif_resp, sizeof(seccomp_notif_resp)));
    while (!state.stopping) {
        const int listener = state.listener;
        if (listener < 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        pollfd ready{listener, POLLIN, 0};
        // The timeout of 10 ms lets the loop notice stopping when no calls come in.
        if (poll(&ready, 1, 10) <= 0 || (ready.revents & POLLIN) == 0) {
            continue;
        }
        // The kernel rejects a request buffer that is not zeroed.
        std::memset(request.data(), 0, request.size());
        auto* call = reinterpret_cast<seccomp_notif*>(request.data());
        if (ioctl(listener, SECCOMP_IOCTL_NOTIF_RECV, call) != 0) {
            continue;
        }
        // Threads started by work are reported too; they are answered but not counted. Counting
        // comes before the answer, while the caller is still held, so the total is complete when
        // work returns.
        if (static_cast<pid_t>(call->pid) == state.watched) {
            ++state.calls;
        }
        std::memset(response.data(), 0, response.size());
        auto* answer = reinterpret_cast<seccomp_notif_resp*>(response.data());
        answer->id = call->id;
        answer->flags = SECCOMP_USER_NOTIF_FLAG_CONTINUE;
        ioctl(listener, SECCOMP_IOCTL_NOTIF_SEND, answer);
    }
}

}  // namespace

std::unique_ptr<FileCallWatch> FileCallWatch::Make(std::string& /*whyNot*/) {
    std::unique_ptr<FileCallWatch> watch(new FileCallWatch);
    watch->state_ = std::make_shared<State>();
    State& state = *watch->state_;
    state.supervisor = std::thread([&state] { Supervise(state); });
    return watch;
}

FileCallWatch::~FileCallWatch() {
    // The supervisor is joined before the listener is closed and the state freed, as it uses both.
    state_->stopping = true;
    state_->supervisor.join();
    if (state_->listener >= 0) {
        close(state_->listener);
    }
}

int FileCallWatch::callsOf(const std::function<void()>& work, std::string& whyNot) {
    if (state_->listener >= 0) {
        whyNot = "one watched thread per watch";
        return -1;
    }
    // Remains -1 when the filter cannot be installed.
    int calls = -1;
    std::thread watched([&] {
        const int listener = InstallFilter(whyNot);
        if (listener < 0) {
            return;
        }
        state_->calls = 0;
        state_->watched = static_cast<pid_t>(gettid());
        // Published last, so that the supervisor knows the thread to count before it takes the
        // first call.
        state_->listener = listener;
        // work must not throw: an exception leaving a thread's function ends the process.
        work();
        calls = state_->calls;
        state_->watched = 0;
    });
    watched.join();
    return calls;
}

}  // namespace testing_support
