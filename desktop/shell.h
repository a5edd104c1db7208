// Starting other programs: a document with the desktop's default program, or a program with an
// argument list. Neither waits for the program, and no command line is ever parsed by a shell.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace desktop {

class Shell {
public:
    virtual ~Shell() = default;

    // Opens the document with the program the desktop associates with it.
    // Nothing on success; the reason on failure.
    virtual std::optional<QString> openDocument(const QString& path) = 0;
    // Starts the program with exactly these arguments, each reaching it as one argument.
    // Nothing on success; the reason on failure.
    virtual std::optional<QString> startProgram(const QString& program,
                                                const QStringList& arguments) = 0;
};

// The desktop's services: QDesktopServices for documents, QProcess for programs.
class DesktopShell : public Shell {
public:
    std::optional<QString> openDocument(const QString& path) override;
    std::optional<QString> startProgram(const QString& program,
                                        const QStringList& arguments) override;
};

}  // namespace desktop
