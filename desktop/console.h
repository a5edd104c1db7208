// The console a command line is answered on: help, version and a refused option.
#pragma once

#include <QString>

namespace desktop {

enum class ConsoleStream { Output, Error };

// Writes `text` where the user who typed the command reads it. Lunetra.exe is a GUI program,
// which Windows starts with no console: it joins the console of the program that started it
// (cmd.exe, PowerShell), when there is one, and never opens one of its own, so that a start from
// Explorer shows none. Output sent to a file or a pipe goes there, as it is.
void PrintToConsole(ConsoleStream stream, const QString& text);

}  // namespace desktop
