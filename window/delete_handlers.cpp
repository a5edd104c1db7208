// Deleting selected new images, removing identical ones, and selecting those without a counterpart.
// Both deletions act on the folder the list shows, so that only files the user sees are deleted.
#include "file_actions/file_actions.h"
#include "files/file_system.h"
#include "files/paths.h"
#include "files/qt_text.h"
#include "main_window.h"

using files::FromUtf8;
using files::ToUtf8;

namespace {

std::vector<std::string> ListedNames(const FileListBox& list) {
    std::vector<std::string> names;
    names.reserve(static_cast<std::size_t>(list.ListCount()));
    for (int i = 0; i < list.ListCount(); ++i) {
        names.push_back(ToUtf8(list.List(i)));
    }
    return names;
}

}  // namespace

void frmMain::FileListImages_KeyDown(int keyCode, int shift) {
    (void)shift;  // Shift, Ctrl or Alt with Delete deletes just the same
    if (keyCode != Qt::Key_Delete || newImageName.isEmpty() ||
        !files::FileExists(ToUtf8(CurrentImagePath()))) {
        return;
    }
    if (askOnDelete &&
        !services_.dialogs.askYesNo(this, QStringLiteral("Delete Images"),
                                    QStringLiteral("Delete all selected images?"),
                                    desktop::MessageIcon::Question, desktop::DefaultAnswer::Yes)) {
        return;
    }

    std::vector<file_actions::ListEntry> entries;
    for (int i = 0; i < FileListImages->ListCount(); ++i) {
        entries.push_back({ToUtf8(FileListImages->List(i)), FileListImages->Selected(i)});
    }
    const std::string folder = ToUtf8(FileListImages->Path());
    file_actions::DeleteOutcome outcome;
    RunWithProgress(QStringLiteral("Deleting images"),
                    [&](const desktop::ProgressReport& progress) {
                        outcome = file_actions::DeleteSelected(folder, entries, progress);
                    });
    // The list shows what is on the disk afterwards, also when a deletion failed or the person
    // cancelled: the files deleted before stay deleted and must not stay listed.
    FileListImages->Refresh();
    if (outcome.failure || outcome.cancelled) {
        ShowImageCount();
        if (outcome.failure) {
            ReportFailure(FromUtf8(outcome.failure->what), outcome.failure->error);
        }
        return;
    }
    if (outcome.lowestDeletedIndex < FileListImages->ListCount()) {
        // The entry that took the first deleted one's place becomes current and is shown, so
        // that the next Delete acts on what the user now sees.
        FileListImages->setCurrentRow(outcome.lowestDeletedIndex,
                                      QItemSelectionModel::ClearAndSelect);
        FileListImages_Click();
    }
    ShowImageCount();
}

void frmMain::cbRemoveIdenticals_Click() {
    const std::string folder = ToUtf8(FileListImages->Path());
    // Refused before the warning: a question whose Yes cannot go ahead would only mislead.
    if (const auto refusal = file_actions::CheckRemoval(ToUtf8(headshotFolder), folder)) {
        ReportFailure(FromUtf8(refusal->what), refusal->error);
        return;
    }
    if (!services_.dialogs.askYesNo(
            this, QStringLiteral("Removal of images"),
            QStringLiteral("This will delete all files which have an identical file in Headshot "
                           "folder!\r\nProceed?"),
            desktop::MessageIcon::Warning, desktop::DefaultAnswer::Yes)) {
        return;
    }
    const std::string headshots = ToUtf8(headshotFolder);
    const std::vector<std::string> names = ListedNames(*FileListImages);
    file_actions::RemovalOutcome outcome;
    RunWithProgress(
        QStringLiteral("Removing identical files"), [&](const desktop::ProgressReport& progress) {
            outcome = file_actions::RemoveIdenticals(headshots, folder, names, progress);
        });
    // Re-read also after a failure or a cancel: what was removed must not stay listed.
    FileListImages->Refresh();
    ShowImageCount();
    if (outcome.failure) {
        ReportFailure(FromUtf8(outcome.failure->what), outcome.failure->error);
    }
}

bool frmMain::CompareFileSize(const QString& File1, const QString& File2) {
    return file_actions::CompareFileSize(ToUtf8(File1), ToUtf8(File2));
}

void frmMain::ImageNotAvailable() {
    const std::vector<bool> have =
        file_actions::HaveCounterparts(ToUtf8(headshotFolder), ListedNames(*FileListImages));
    for (int i = 0; i < static_cast<int>(have.size()); ++i) {
        FileListImages->setSelected(i, !have[static_cast<std::size_t>(i)]);
    }
}

void frmMain::cbNoAvailableImage_Click() {
    ImageNotAvailable();
}
