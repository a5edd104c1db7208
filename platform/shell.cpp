/*
 * Opens documents with the desktop's program for them and starts other programs on their own; both
 * calls return nothing on success and otherwise a text saying why.
 */
#include "shell.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

namespace platform {

std::optional<QString> DesktopShell::openDocument(const QString& path) {
    // The desktop may report success for a file that is not there, so look first.
    if (!QFileInfo(path).isFile()) {
        return QStringLiteral("No such file or directory");
    }
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path))) {
        return QStringLiteral("The desktop has no program to open this file");
    }
    return std::nullopt;
}

std::optional<QString> DesktopShell::startProgram(const QString& program,
                                                  const QStringList& arguments) {
    QProcess process;
    process.setProgram(QDir::toNativeSeparators(program));
    process.setArguments(arguments);
    // The program reads end of file at once instead of sharing this process's input.
    process.setStandardInputFile(QProcess::nullDevice());
    qint64 pid = 0;
    // Only a failed start is reported, not how the program later ends.
    if (!process.startDetached(&pid)) {
        return process.errorString();
    }
    return std::nullopt;
}

}  // namespace platform
