// The command line: `lunetra [PATH]`, --help and --version. Read before any window exists, so
// that help and version print without a display.
#pragma once

#include <QString>
#include <QStringList>

struct CommandLine {
    enum class Action { Run, PrintHelp, PrintVersion, Refuse };
    Action action = Action::Run;
    QString path;  // Run: the photo or folder to open; empty for none
    QString text;  // PrintHelp, PrintVersion: what to print; Refuse: the one-line error
};

// `arguments` as main() got them, the program's name first. Qt's own options (-platform, -style,
// -qwindowgeometry and the like) are left to Qt. `settingsRule` is the sentence of the help that
// says where the settings are kept.
CommandLine ParseCommandLine(const QStringList& arguments, const QString& settingsRule);

// The exit code of a refused command line, as command-line tools use for wrong usage.
inline constexpr int kUsageError = 2;
