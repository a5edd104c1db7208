#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QMessageBox>
#include <QSortFilterProxyModel>

#include "dialogs.h"

namespace platform {
namespace {

// Lists folders (to move through) and the files that may be run. The dialog's own QDir::Executable
// filter cannot do this: its file model hides the files that have a permission the filter lacks,
// so "executable" alone hides everything readable, folders included.
class ExecutablesProxy : public QSortFilterProxyModel {
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (files == nullptr) {
            return true;
        }
        const QFileInfo info = files->fileInfo(files->index(sourceRow, 0, sourceParent));
        return info.isDir() || info.isExecutable();
    }
};

}  // namespace

QString QtDialogs::pickFolder(QWidget* owner, const QString& prompt) {
    QFileDialog dialog(owner, prompt, QDir::homePath());
    dialog.setObjectName(QStringLiteral("folderPicker"));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOptions(QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return {};
    }
    return QDir::toNativeSeparators(dialog.selectedFiles().constFirst());
}

std::optional<QString> QtDialogs::openFile(QWidget* owner, const FileOpenRequest& request) {
    const QFileInfo start(request.fileName);
    const QString folder = request.fileName.isEmpty() ? QString() : start.absolutePath();
    QFileDialog dialog(owner, request.title, folder, ToQtNameFilters(request.filter));
    dialog.setObjectName(QStringLiteral("fileOpenDialog"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    if (request.executablesOnly) {
        dialog.setProxyModel(new ExecutablesProxy(&dialog));
    }
    // The file-name part of the start ("*.jpg" or a photo's name) fills the name box.
    if (!request.fileName.isEmpty() && !start.isDir()) {
        dialog.selectFile(start.fileName());
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return QDir::toNativeSeparators(dialog.selectedFiles().constFirst());
}

bool QtDialogs::askYesNo(QWidget* owner, const QString& title, const QString& text,
                         MessageIcon icon) {
    QMessageBox box(icon == MessageIcon::Question ? QMessageBox::Question : QMessageBox::Warning,
                    title, text, QMessageBox::Yes | QMessageBox::No, owner);
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

void QtDialogs::showError(QWidget* owner, const QString& title, const QString& text) {
    QMessageBox box(QMessageBox::Critical, title, text, QMessageBox::Ok, owner);
    box.exec();
}

}  // namespace platform
