#include "shell.h"

#include <QFileInfo>

namespace desktop {

std::optional<QString> DesktopShell::openDocument(const QString& path,
                                                  const LateFailure& lateFailure) {
    // A relative path would reach the viewer relative to its own working folder.
    return openWithDesktop(QFileInfo(path).absoluteFilePath(), lateFailure);
}

}  // namespace desktop
