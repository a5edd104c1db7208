#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFutureWatcher>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>
#include <QSortFilterProxyModel>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>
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

void QtDialogs::runWithProgress(QWidget* owner, const QString& title,
                                const std::function<void(const ProgressReport&)>& work) {
    std::atomic<std::size_t> done{0};
    std::atomic<std::size_t> total{0};
    std::atomic<bool> cancelled{false};
    const ProgressReport report = [&](std::size_t doneSoFar, std::size_t all) {
        done = doneSoFar;
        total = all;
        return !cancelled.load();
    };

    // The window's controls wait for the work; its paint and the dialog go on. Disabling takes
    // the keyboard focus away, so it is given back afterwards.
    // (The window's own focus child: while the window is not yet active again after a question,
    // the application has no focus widget.)
    const QPointer<QWidget> focus =
        owner != nullptr ? owner->focusWidget() : QApplication::focusWidget();
    std::vector<QPointer<QWidget>> paused;
    if (owner != nullptr) {
        for (QWidget* child : owner->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (!child->isWindow() && child->isEnabled()) {
                child->setEnabled(false);
                paused.emplace_back(child);
            }
        }
    }

    QProgressDialog dialog(title + QStringLiteral("..."), QStringLiteral("Cancel"), 0, 0, owner);
    dialog.setObjectName(QStringLiteral("progressDialog"));
    dialog.setWindowTitle(title);
    dialog.setWindowModality(Qt::WindowModal);
    dialog.setMinimumDuration(500);
    dialog.setAutoReset(false);
    dialog.setAutoClose(false);
    QObject::connect(&dialog, &QProgressDialog::canceled, [&cancelled] { cancelled = true; });

    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, &dialog, [&] {
        const auto all = static_cast<int>(std::min<std::size_t>(total, INT_MAX));
        dialog.setMaximum(all);
        dialog.setValue(static_cast<int>(std::min<std::size_t>(done, INT_MAX)));
    });
    timer.start(100);

    QEventLoop loop;
    QFutureWatcher<void> watcher;
    QObject::connect(&watcher, &QFutureWatcher<void>::finished, &loop, &QEventLoop::quit);
    watcher.setFuture(QtConcurrent::run([&work, &report] { work(report); }));
    if (!watcher.isFinished()) {
        loop.exec();
    }
    timer.stop();
    for (const QPointer<QWidget>& child : paused) {
        if (child) {
            child->setEnabled(true);
        }
    }
    if (focus) {
        focus->setFocus();
    }
    watcher.future().waitForFinished();  // rethrows what the work threw
}

}  // namespace desktop
