#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>
#include <QSortFilterProxyModel>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <climits>
#include <vector>

#include "dialogs.h"
#include "files/qt_text.h"

namespace desktop {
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

// On Windows the system's own file and folder dialogs, which its users know (with their places,
// search and recent folders); elsewhere Qt's, which look and behave alike on every desktop and
// can offer only the files that may be run.
#ifdef _WIN32
constexpr QFileDialog::Options kDialogOptions = {};
#else
constexpr QFileDialog::Options kDialogOptions = QFileDialog::DontUseNativeDialog;
#endif

}  // namespace

QString QtDialogs::pickFolder(QWidget* owner, const QString& prompt) {
    QFileDialog dialog(owner, prompt, QDir::homePath());
    dialog.setObjectName(QStringLiteral("folderPicker"));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOptions(QFileDialog::ShowDirsOnly | kDialogOptions);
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
    dialog.setOptions(kDialogOptions);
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
                         MessageIcon icon, const QString& detail, DefaultAnswer defaultAnswer) {
    QMessageBox box(icon == MessageIcon::Question ? QMessageBox::Question : QMessageBox::Warning,
                    title, files::ForDisplay(text), QMessageBox::Yes | QMessageBox::No, owner);
    box.setObjectName(QStringLiteral("question"));
    box.setInformativeText(files::ForDisplay(detail));
    box.setDefaultButton(defaultAnswer == DefaultAnswer::Yes ? QMessageBox::Yes : QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

void QtDialogs::showError(QWidget* owner, const QString& title, const QString& text) {
    QMessageBox box(QMessageBox::Critical, title, files::ForDisplay(text), QMessageBox::Ok, owner);
    box.setObjectName(QStringLiteral("errorMessage"));
    box.exec();
}

void QtDialogs::showInformation(QWidget* owner, const QString& title, const QString& text) {
    QMessageBox box(QMessageBox::Information, title, files::ForDisplay(text), QMessageBox::Ok,
                    owner);
    box.setObjectName(QStringLiteral("information"));
    box.exec();
}

namespace {

// A window-modal QProgressDialog that appears only when the work takes more than a moment, fed
// from the work's thread through atomics that its timer reads.
class QtProgress final : public Progress {
public:
    QtProgress(QWidget* owner, const QString& title)
        : focus_(owner != nullptr ? owner->focusWidget() : QApplication::focusWidget()),
          dialog_(title + QStringLiteral("..."), QStringLiteral("Cancel"), 0, 0, owner) {
        // The window's controls wait for the work; its paint and the dialog go on. Disabling
        // takes the keyboard focus away, so it is given back afterwards (the window's own focus
        // child: while the window is not yet active again after a question, the application has
        // no focus widget).
        if (owner != nullptr) {
            for (QWidget* child : owner->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                if (!child->isWindow() && child->isEnabled()) {
                    child->setEnabled(false);
                    paused_.emplace_back(child);
                }
            }
        }
        dialog_.setObjectName(QStringLiteral("progressDialog"));
        dialog_.setWindowTitle(title);
        dialog_.setWindowModality(Qt::WindowModal);
        dialog_.setMinimumDuration(200);
        dialog_.setAutoReset(false);
        dialog_.setAutoClose(false);
        QObject::connect(&dialog_, &QProgressDialog::canceled, [this] { cancelled_ = true; });
        QObject::connect(&timer_, &QTimer::timeout, &dialog_, [this] {
            dialog_.setMaximum(static_cast<int>(std::min<std::size_t>(total_, INT_MAX)));
            dialog_.setValue(static_cast<int>(std::min<std::size_t>(done_, INT_MAX)));
        });
        timer_.start(100);
    }

    ~QtProgress() override {
        timer_.stop();
        for (const QPointer<QWidget>& child : paused_) {
            if (child) {
                child->setEnabled(true);
            }
        }
        if (focus_) {
            focus_->setFocus();
        }
    }

    bool report(std::size_t done, std::size_t total) override {
        done_ = done;
        total_ = total;
        return !cancelled_;
    }

private:
    QPointer<QWidget> focus_;
    std::vector<QPointer<QWidget>> paused_;
    QProgressDialog dialog_;
    QTimer timer_;
    std::atomic<std::size_t> done_{0};
    std::atomic<std::size_t> total_{0};
    std::atomic<bool> cancelled_{false};
};

}  // namespace

std::unique_ptr<Progress> QtDialogs::showProgress(QWidget* owner, const QString& title) {
    return std::make_unique<QtProgress>(owner, title);
}

}  // namespace desktop
