#include "shell.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QUrl>

namespace desktop {

std::optional<QString> DesktopShell::openDocument(const QString& path) {
    // The desktop may report success for a file that is not there, so look first.
    const QFileInfo document(path);
    if (!document.exists()) {
        return QStringLiteral("No such file or directory");
    }
    if (!document.isFile()) {
        return QStringLiteral("Not a file");
    }
    // A relative path would reach the viewer relative to its own working folder.
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(document.absoluteFilePath()))) {
        return QStringLiteral("The desktop has no program to open this file");
    }
    return std::nullopt;
}

std::optional<QString> DesktopShell::startProgram(const QString& program,
                                                  const QStringList& arguments) {
    QProcess process;
    process.setProgram(QDir::toNativeSeparators(program));
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    // startDetached returns once the program has been executed (or has failed to be), never
    // waiting for it to finish.
    qint64 pid = 0;
    if (!process.startDetached(&pid)) {
        // On Unix the reason comes as "execv: Permission denied"; the user needs only the reason.
        static const QRegularExpression systemCall(QStringLiteral("^exec\\w*: "));
        return process.errorString().remove(systemCall);
    }
    return std::nullopt;
}

}  // namespace desktop
