// The end of the program, once everything of its own has been closed and written.
#pragma once

namespace desktop {

// Ends the process with `exitCode`, its C streams flushed. On Windows without the libraries'
// process-detach handlers: ExitProcess first stops every other thread wherever it is, and a
// thread of the process that was still ending then (a worker of a thread pool that has just let
// it go, running its thread_local destructors inside winpthreads' key lock) leaves that lock
// taken; libstdc++'s detach handler then waits on it for ever, and the process never ends.
// Elsewhere as std::exit.
[[noreturn]] void EndProcess(int exitCode);

}  // namespace desktop
