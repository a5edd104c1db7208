// Starting other programs: a document with the desktop's default program, or a program with an
// argument list. Neither waits for the program, and no command line is ever parsed by a shell.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QProcess;

namespace desktop {

// Told, later, why a document could not be opened after all: the desktop's opener took it and
// then found no program for it. Runs on the window's thread.
using LateFailure = std::function<void(const QString& reason)>;

class Shell {
public:
    virtual ~Shell() = default;

    // Opens the document with the program the desktop associates with it. The caller looks
    // first that it is a file: the desktop may report success for one that is not there.
    // Nothing on success; the reason on failure. A failure that only comes to light after the
    // opener has started goes to `lateFailure`.
    virtual std::optional<QString> openDocument(const QString& path,
                                                const LateFailure& lateFailure) = 0;
    // Starts the program with exactly these arguments, each reaching it as one argument.
    // Nothing on success; the reason on failure.
    virtual std::optional<QString> startProgram(const QString& program,
                                                const QStringList& arguments) = 0;
};

// The desktop's services: the desktop's opener (ShellExecuteEx on Windows, xdg-open elsewhere,
// watched for its answer) for documents; CreateProcess on Windows and QProcess elsewhere for
// programs.
class DesktopShell : public Shell {
public:
    DesktopShell();
    ~DesktopShell() override;
    std::optional<QString> openDocument(const QString& path,
                                        const LateFailure& lateFailure) override;
    std::optional<QString> startProgram(const QString& program,
                                        const QStringList& arguments) override;

private:
    // Hands the existing file to the desktop's opener (shell_posix.cpp, shell_windows.cpp).
    std::optional<QString> openWithDesktop(const QString& absolutePath,
                                           const LateFailure& lateFailure);

    // The openers still running; an opener that has answered is let go. (xdg-open only.)
    std::vector<std::unique_ptr<QProcess>> openers_;
};

}  // namespace desktop
