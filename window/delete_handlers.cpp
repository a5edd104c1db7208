// Deleting selected new images, removing identical ones, and selecting those without a counterpart.
// Both deletions act on the folder the list shows, so that only files the user sees are deleted.
#include "desktop/trash.h"
#include "file_actions/file_actions.h"
#include "files/file_system.h"
#include "files/paths.h"
#include "files/qt_text.h"
#include "main_window.h"

using files::ToCorePath;

namespace {

std::vector<std::string> ListedNames(const FileListBox& list) {
    std::vector<std::string> names;
    names.reserve(static_cast<std::size_t>(list.ListCount()));
    for (int i = 0; i < list.ListCount(); ++i) {
        names.push_back(ToCorePath(list.List(i)));
    }
    return names;
}

// "a.jpg", "b.jpg" and 3 more: enough names to find them, never a message of thousands.
QString QuotedList(const std::vector<std::string>& names) {
    constexpr std::size_t kShown = 10;
    QStringList quoted;
    for (std::size_t i = 0; i < names.size() && i < kShown; ++i) {
        quoted << QStringLiteral("\"%1\"").arg(files::FromCorePath(names[i]));
    }
    QString text = quoted.join(QStringLiteral(", "));
    if (names.size() > kShown) {
        text += QStringLiteral(" and %1 more").arg(names.size() - kShown);
    }
    return text;
}

// What a deletion does with a file: for good, or into the trash where the user asked for it.
file_actions::Discard DiscardFor(bool toTrash) {
    if (!toTrash) {
        return {};
    }
    return [](const std::string& file) { desktop::MoveToTrash(files::ToPath(file)); };
}

}  // namespace

void frmMain::FileListImages_KeyDown(int keyCode, int shift) {
    (void)shift;  // Shift, Ctrl or Alt with Delete deletes just the same
    if (keyCode != Qt::Key_Delete || newImageName.isEmpty() ||
        !files::FileExists(ToCorePath(CurrentImagePath()))) {
        return;
    }
    // What is selected now is what this press deletes, and what the question counts.
    std::vector<file_actions::ListEntry> entries;
    int selected = 0;
    for (int i = 0; i < FileListImages->ListCount(); ++i) {
        entries.push_back({ToCorePath(FileListImages->List(i)), FileListImages->Selected(i)});
        selected += entries.back().selected ? 1 : 0;
    }
    if (askOnDelete) {
        const QString fate = deleteToTrash ? QStringLiteral("moved to %1").arg(desktop::TrashName())
                                           : QStringLiteral("deleted permanently");
        const QString detail = selected == 0 ? QStringLiteral("No image is selected.")
                               : selected == 1
                                   ? QStringLiteral("1 file will be %1.").arg(fate)
                                   : QStringLiteral("%1 files will be %2.").arg(selected).arg(fate);
        if (!services_.dialogs.askYesNo(this, QStringLiteral("Delete Images"),
                                        QStringLiteral("Delete all selected images?"),
                                        desktop::MessageIcon::Question, detail,
                                        desktop::DefaultAnswer::Yes)) {
            return;
        }
    }
    const std::string folder = ToCorePath(FileListImages->Path());
    file_actions::DeleteOutcome outcome;
    RunWithProgress(
        QStringLiteral("Deleting images"), [&](const desktop::ProgressReport& progress) {
            outcome =
                file_actions::DeleteSelected(folder, entries, progress, DiscardFor(deleteToTrash));
        });
    // The list shows what is on the disk afterwards, also when a deletion failed or the person
    // cancelled: the files deleted before stay deleted and must not stay listed.
    FileListImages->Refresh();
    if (outcome.failure || outcome.cancelled) {
        ShowImageCount();
        if (outcome.failure) {
            ReportFailure(ReportOf(*outcome.failure));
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
    const std::string folder = ToCorePath(FileListImages->Path());
    // Refused before the warning: a question whose Yes cannot go ahead would only mislead.
    if (const auto refusal = file_actions::CheckRemoval(ToCorePath(headshotFolder), folder)) {
        ReportFailure(ReportOf(*refusal));
        return;
    }
    if (!services_.dialogs.askYesNo(
            this, QStringLiteral("Removal of images"),
            QStringLiteral("This will delete all files which have an identical file in Headshot "
                           "folder!\r\nProceed?"),
            desktop::MessageIcon::Warning,
            deleteToTrash ? QStringLiteral("They will be moved to %1.").arg(desktop::TrashName())
                          : QString(),
            desktop::DefaultAnswer::Yes)) {
        return;
    }
    const std::string headshots = ToCorePath(headshotFolder);
    const std::vector<std::string> names = ListedNames(*FileListImages);
    file_actions::RemovalOutcome outcome;
    RunWithProgress(QStringLiteral("Removing identical files"),
                    [&](const desktop::ProgressReport& progress) {
                        outcome = file_actions::RemoveIdenticals(headshots, folder, names, progress,
                                                                 {}, DiscardFor(deleteToTrash));
                    });
    // Re-read also after a failure or a cancel: what was removed must not stay listed.
    FileListImages->Refresh();
    ShowImageCount();
    if (!outcome.changed.empty()) {
        ReportFailure({QStringLiteral("Did not remove %1").arg(QuotedList(outcome.changed)),
                       QStringLiteral("The new image or its headshot in \"%1\" changed while "
                                      "they were compared, so they may no longer be identical")
                           .arg(headshotFolder),
                       {}});
    }
    if (outcome.failure) {
        ReportFailure(ReportOf(*outcome.failure));
    }
}

bool frmMain::CompareFileSize(const QString& File1, const QString& File2) {
    return file_actions::CompareFileSize(ToCorePath(File1), ToCorePath(File2));
}

void frmMain::ImageNotAvailable() {
    const std::vector<bool> have =
        file_actions::HaveCounterparts(ToCorePath(headshotFolder), ListedNames(*FileListImages));
    for (int i = 0; i < static_cast<int>(have.size()); ++i) {
        FileListImages->setSelected(i, !have[static_cast<std::size_t>(i)]);
    }
}

void frmMain::cbNoAvailableImage_Click() {
    ImageNotAvailable();
}
