#include "external_programs.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include "desktop/dialogs.h"
#include "desktop/shell.h"

namespace external_programs {
namespace {

// The path in full, with the platform's separators. A program given a bare name would be looked
// up on the search path instead of being the file that was found, and an absolute image path
// can never begin with "-" and so never be taken for an option.
QString FullPath(const QString& path) {
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

}  // namespace

void PrepareEditorDialog(desktop::CommonDialog& dialog) {
    dialog.FileName.clear();
#ifdef _WIN32
    dialog.Filter = QStringLiteral("Applications|*.exe");
    dialog.ExecutablesOnly = false;
#else
    // Programs here carry no name ending; what makes one is the permission to run it.
    dialog.Filter = QStringLiteral("Applications|*");
    dialog.ExecutablesOnly = true;
#endif
    dialog.DialogTitle = QStringLiteral("Select your image editing application:");
    dialog.CancelError = true;
}

Failure ViewerFailure(const QString& imagePath, const QString& reason) {
    return Failure{QStringLiteral("Could not open \"%1\"").arg(imagePath), reason};
}

std::optional<Failure> OpenInViewer(desktop::Shell& shell, const QString& imagePath,
                                    const std::function<void(const Failure&)>& lateFailure) {
    const auto later = [imagePath, lateFailure](const QString& reason) {
        if (lateFailure) {
            lateFailure(ViewerFailure(imagePath, reason));
        }
    };
    if (const std::optional<QString> reason = shell.openDocument(imagePath, later)) {
        return ViewerFailure(imagePath, *reason);
    }
    return std::nullopt;
}

std::optional<Failure> StartEditor(desktop::Shell& shell, const QString& editor,
                                   const QString& imagePath) {
    const QString program = FullPath(editor);
    if (const std::optional<QString> reason =
            shell.startProgram(program, QStringList{FullPath(imagePath)})) {
        return Failure{QStringLiteral("Could not start the image editor \"%1\"").arg(program),
                       *reason};
    }
    return std::nullopt;
}

}  // namespace external_programs
