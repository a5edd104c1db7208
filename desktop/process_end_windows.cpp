#include <windows.h>

#include <cstdio>
#include <cstdlib>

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

}  // namespace

void EndProcess(int exitCode) {
    // What the C runtime would write at its exit; nothing else of the program's own is left.
    std::fflush(nullptr);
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
