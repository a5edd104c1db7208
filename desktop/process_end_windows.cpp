#include <windows.h>
#include <tlhelp32.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "desktop/process_end.h"

namespace desktop {

namespace {

// ntdll's own: with no process handle it ends every thread of this process but the caller's.
using TerminateOthers = LONG(WINAPI*)(HANDLE process, LONG exitStatus);

TerminateOthers TerminateOthersFunction() {
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    if (ntdll == nullptr) {
        return nullptr;
    }
    return reinterpret_cast<TerminateOthers>(
        reinterpret_cast<void (*)()>(GetProcAddress(ntdll, "NtTerminateProcess")));
}

// A thread pool that has let its threads go has seen them finish their work, not end: each may
// still be running its thread_local destructors. They are given a moment to end; one that waits
// for work (an idle pool's) is ended with the process.
void LetEndingThreadsEnd(DWORD patienceMs) {
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) {
        return;
    }
    std::vector<HANDLE> others;
    THREADENTRY32 entry{};
    entry.dwSize = sizeof(entry);
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
        if (entry.th32OwnerProcessID == GetCurrentProcessId() &&
            entry.th32ThreadID != GetCurrentThreadId()) {
            if (const HANDLE thread = OpenThread(SYNCHRONIZE, FALSE, entry.th32ThreadID)) {
                others.push_back(thread);
            }
        }
    }
    CloseHandle(snapshot);
    const ULONGLONG deadline = GetTickCount64() + patienceMs;
    for (const HANDLE thread : others) {
        const ULONGLONG now = GetTickCount64();
        WaitForSingleObject(thread, now < deadline ? static_cast<DWORD>(deadline - now) : 0);
        CloseHandle(thread);
    }
}

}  // namespace

void EndProcess(int exitCode) {
    // What the C runtime would write at its exit; nothing else of the program's own is left.
    std::fflush(nullptr);
    LetEndingThreadsEnd(100);
    // The steps ExitProcess takes, without the detach handlers between them: the other threads
    // are ended first, so that the process's own end never races them (wine crashed now and then
    // when it was ended while they still ran), and then the process.
    if (const TerminateOthers terminateOthers = TerminateOthersFunction()) {
        terminateOthers(nullptr, exitCode);
    }
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(exitCode));
    // TerminateProcess does not return for the process itself; should it, the ordinary way.
    std::_Exit(exitCode);
}

}  // namespace desktop
