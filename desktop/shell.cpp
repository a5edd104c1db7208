#include "shell.h"

#include <QFileInfo>

#include "files/file_system.h"
#include "files/qt_text.h"

namespace desktop {

std::optional<QString> DesktopShell::openDocument(const QString& path,
                                                  const LateFailure& lateFailure) {
    // The desktop may report success for a file that is not there, so look first.
    const std::filesystem::path file = files::ToCorePath(path);
    if (!files::FileExists(file)) {
        return files::FolderExists(file) ? QStringLiteral("Not a file")
                                         : QStringLiteral("No such file or directory");
    }
    // A relative path would reach the viewer relative to its own working folder.
    return openWithDesktop(QFileInfo(path).absoluteFilePath(), lateFailure);
}

}  // namespace desktop
