// The desktop's services on Linux and other freedesktop.org systems: xdg-open for documents,
// watched for its answer; QProcess for programs.
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <algorithm>

#include "files/qt_text.h"
#include "shell.h"

namespace desktop {
namespace {

// What xdg-open's exit code means, in the user's words.
QString OpenerFailure(int exitCode) {
    switch (exitCode) {
        case 2:
            return QStringLiteral("No such file or directory");
        case 3:
            return QStringLiteral("The desktop has no program that could open it");
        case 4:
            return QStringLiteral("The program the desktop chose could not open it");
        default:
            return QStringLiteral("The desktop's opener (xdg-open) failed with code %1")
                .arg(exitCode);
    }
}

// A file URL spelt from the name's own bytes, so that a name that is not UTF-8 reaches the
// opener as itself: every byte beyond plain ASCII travels percent-encoded.
QString FileUrl(const QString& absolutePath) {
    const QByteArray bytes = QByteArray::fromStdString(files::ToCorePath(absolutePath).native());
    return QStringLiteral("file://") + QString::fromLatin1(bytes.toPercentEncoding("/"));
}

}  // namespace

DesktopShell::DesktopShell() = default;

DesktopShell::~DesktopShell() {
    // An opener still running waits for the viewer it started (xdg-open may), which ending the
    // opener leaves open; no one is left to be told how it ends.
    for (const std::unique_ptr<QProcess>& opener : openers_) {
        QObject::disconnect(opener.get(), nullptr, nullptr, nullptr);
    }
}

std::optional<QString> DesktopShell::openWithDesktop(const QString& absolutePath,
                                                     const LateFailure& lateFailure) {
    openers_.erase(std::remove_if(openers_.begin(), openers_.end(),
                                  [](const std::unique_ptr<QProcess>& opener) {
                                      return opener->state() == QProcess::NotRunning;
                                  }),
                   openers_.end());
    auto opener = std::make_unique<QProcess>();
    opener->setProgram(QStringLiteral("xdg-open"));
    opener->setArguments({FileUrl(absolutePath)});
    // No pipes: a viewer that xdg-open runs in its place must not depend on this program's end.
    opener->setStandardInputFile(QProcess::nullDevice());
    opener->setStandardOutputFile(QProcess::nullDevice());
    opener->setStandardErrorFile(QProcess::nullDevice());
    QObject::connect(opener.get(), &QProcess::finished,
                     [lateFailure](int exitCode, QProcess::ExitStatus status) {
                         if (!lateFailure) {
                             return;
                         }
                         if (status == QProcess::CrashExit) {
                             lateFailure(QStringLiteral("The desktop's opener (xdg-open) crashed"));
                         } else if (exitCode != 0) {
                             lateFailure(OpenerFailure(exitCode));
                         }
                     });
    opener->start();
    if (!opener->waitForStarted()) {
        return QStringLiteral("The desktop's opener (xdg-open) could not be started: %1")
            .arg(opener->errorString());
    }
    openers_.push_back(std::move(opener));
    return std::nullopt;
}

std::optional<QString> DesktopShell::startProgram(const QString& program,
                                                  const QStringList& arguments) {
    // Arguments reach a program as the locale's bytes, which cannot spell a name that is not
    // UTF-8: the program would be handed another file's name.
    QStringList handed = arguments;
    handed << program;
    for (const QString& argument : handed) {
        if (QFile::encodeName(argument).toStdString() != files::ToCorePath(argument).native()) {
            return QStringLiteral("The name \"%1\" cannot be handed to another program as it is")
                .arg(files::ForDisplay(argument));
        }
    }
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    // startDetached returns once the program has been executed (or has failed to be), never
    // waiting for it to finish.
    qint64 pid = 0;
    if (!process.startDetached(&pid)) {
        // The reason comes as "execv: Permission denied"; the user needs only the reason.
        static const QRegularExpression systemCall(QStringLiteral("^exec\\w*: "));
        return process.errorString().remove(systemCall);
    }
    return std::nullopt;
}

}  // namespace desktop
