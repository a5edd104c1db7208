#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "desktop/process_end.h"

namespace desktop {

void EndProcess(int exitCode) {
    // What the C runtime would write at its exit; nothing else of the program's own is left.
    std::fflush(nullptr);
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(exitCode));
    // TerminateProcess does not return for the process itself; should it, the ordinary way.
    std::_Exit(exitCode);
}

}  // namespace desktop
