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

std::vector<std::filesystem::path> ListedNames(const FileListBox& list) {
    std::vector<std::filesystem::path> names;
    names.reserve(static_cast<std::size_t>(list.ListCount()));
    for (int i = 0; i < list.ListCount(); ++i) {
        names.push_back(files::ToCorePath(list.List(i)));
    }
    return names;
}

// "a.jpg", "b.jpg" and 3 more: enough names to find them, never a message of thousands.
QString QuotedList(const std::vector<std::filesystem::path>& names) {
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
    return [](const std::filesystem::path& file) { desktop::MoveToTrash(file); };
}

}  // namespace

void frmMain::FileListImages_KeyDown(int keyCode, int shift) {
    (void)shift;  // Shift, Ctrl or Alt with Delete deletes just the same
    if (keyCode == Qt::Key_Delete) {
        DeleteImages();
    }
}

void frmMain::DeleteImages(std::function<void()> then) {
    // A press that comes while files are being deleted is one the user made before seeing the
    // outcome.
    if (busy_ || newImageName.isEmpty()) {
        return;
    }
    // What is selected now is what this press deletes, and what the question counts.
    std::vector<file_actions::ListEntry> entries;
    int selected = 0;
    for (int i = 0; i < FileListImages->ListCount(); ++i) {
        entries.push_back({ToCorePath(FileListImages->List(i)), FileListImages->Selected(i)});
        selected += entries.back().selected ? 1 : 0;
    }
    // Nothing is deleted while the photo shown has gone from the disk: the list is out of date.
    // That is looked at on a worker; the window takes no other action meanwhile.
    busy_ = true;
    session().lookAtPair(files::ToCorePath(CurrentImagePath()),
                         [this, entries = std::move(entries), selected,
                          then = std::move(then)](const session::PairLook& look) mutable {
                             busy_ = false;
                             if (look.seen) {
                                 DeleteEntries(std::move(entries), selected, std::move(then));
                             }
                         });
}

void frmMain::DeleteEntries(std::vector<file_actions::ListEntry> entries, int selected,
                            std::function<void()> then) {
    if (askOnDelete) {
        // Taken back with Ctrl+Z until the window closes, or from the desktop's trash.
        const QString fate = deleteToTrash ? QStringLiteral("moved to %1").arg(desktop::TrashName())
                                           : QStringLiteral("deleted");
        const QString back = deleteToTrash   ? QString()
                             : selected == 1 ? QStringLiteral(
                                                   " Ctrl+Z brings it back until "
                                                   "Lunetra is closed.")
                                             : QStringLiteral(
                                                   " Ctrl+Z brings them back until "
                                                   "Lunetra is closed.");
        const QString detail =
            selected == 0   ? QStringLiteral("No image is selected.")
            : selected == 1 ? QStringLiteral("1 file will be %1.").arg(fate) + back
                            : QStringLiteral("%1 files will be %2.").arg(selected).arg(fate) + back;
        if (!services_.dialogs.askYesNo(DialogOwner(), QStringLiteral("Delete Images"),
                                        QStringLiteral("Delete all selected images?"),
                                        desktop::MessageIcon::Question, detail,
                                        desktop::DefaultAnswer::Yes)) {
            return;
        }
    }
    const session::Observer progress = BeginAction(QStringLiteral("Deleting images"));
    session().deleteEntries(
        files::ToCorePath(FileListImages->Path()), std::move(entries), DiscardFor(deleteToTrash),
        [this, then = std::move(then)](const file_actions::DeleteOutcome& outcome) {
            EndAction();
            // The list shows what is on the disk afterwards, also when a deletion failed or the
            // person cancelled: the files deleted before stay deleted and must not stay listed.
            const bool moveOn = !outcome.failure && !outcome.cancelled;
            const int lowest = outcome.lowestDeletedIndex;
            RefreshList([this, moveOn, lowest, then] {
                if (moveOn && lowest < FileListImages->ListCount()) {
                    // The entry that took the first deleted one's place becomes current and is
                    // shown, so that the next Delete acts on what the user now sees.
                    FileListImages->setCurrentRow(lowest, QItemSelectionModel::ClearAndSelect);
                    FileListImages_Click();
                }
                if (then) {
                    then();
                }
            });
            if (outcome.failure) {
                ReportFailure(ReportOf(*outcome.failure));
            }
        },
        progress);
}

void frmMain::cbRemoveIdenticals_Click() {
    if (busy_) {
        return;
    }
    // Refused before the warning: a question whose Yes cannot go ahead would only mislead. The
    // folders are looked at on a worker; the window takes no other action meanwhile.
    busy_ = true;
    session().checkRemoval(files::ToCorePath(FileListImages->Path()),
                           [this](const std::optional<file_actions::Failure>& refusal) {
                               busy_ = false;
                               if (refusal) {
                                   ReportFailure(ReportOf(*refusal));
                                   return;
                               }
                               RemoveIdenticals();
                           });
}

void frmMain::RemoveIdenticals() {
    if (!services_.dialogs.askYesNo(
            this, QStringLiteral("Removal of images"),
            QStringLiteral("This will delete all files which have an identical file in Headshot "
                           "folder!\r\nProceed?"),
            desktop::MessageIcon::Warning, RemovalCount(), desktop::DefaultAnswer::Yes)) {
        return;
    }
    const session::Observer progress = BeginAction(QStringLiteral("Removing identical files"));
    session().removeIdenticals(
        files::ToCorePath(FileListImages->Path()), ListedNames(*FileListImages),
        DiscardFor(deleteToTrash),
        [this](const file_actions::RemovalOutcome& outcome) {
            EndAction();
            RemovalDone(outcome);
        },
        progress);
}

void frmMain::RemovalDone(const file_actions::RemovalOutcome& outcome) {
    // Re-read also after a failure or a cancel: what was removed must not stay listed.
    RefreshList();
    for (const auto& renamed : outcome.renamed) {
        ReportFailure(
            {QStringLiteral("Kept \"%1\" as \"%2\"")
                 .arg(files::FromCorePath(renamed.name), files::FromCorePath(renamed.keptAs)),
             QStringLiteral("Another file took its name in \"%1\" while it was compared, and "
                            "stays there")
                 .arg(FileListImages->Path()),
             {}});
    }
    if (outcome.failures.size() == 1) {
        ReportFailure(ReportOf(outcome.failures.front()));
    } else if (!outcome.failures.empty()) {
        // One message for them all, each with its file and reason: the removal went on past
        // them, and the person should not have to close a message for every one.
        constexpr std::size_t kShown = 10;
        QStringList lines;
        for (std::size_t i = 0; i < outcome.failures.size() && i < kShown; ++i) {
            lines << MessageText(ReportOf(outcome.failures[i]));
        }
        if (outcome.failures.size() > kShown) {
            lines << QStringLiteral("and %1 more").arg(outcome.failures.size() - kShown);
        }
        ReportFailure(
            {QStringLiteral("Could not remove %1 of the files").arg(outcome.failures.size()),
             lines.join(QLatin1Char('\n')),
             {}});
    }
    if (!outcome.changed.empty()) {
        ReportFailure({QStringLiteral("Did not remove %1").arg(QuotedList(outcome.changed)),
                       QStringLiteral("Their headshots in \"%1\" changed while they were "
                                      "compared, so they may no longer be identical")
                           .arg(headshotFolder),
                       {}});
    }
    if (outcome.failure) {
        ReportFailure(ReportOf(*outcome.failure));
    }
}

QString frmMain::RemovalCount() {
    const QString where =
        deleteToTrash ? QStringLiteral("They will be moved to %1.").arg(desktop::TrashName())
                      : QStringLiteral("Ctrl+Z brings them back until Lunetra is closed.");
    // The marks know it once they are all worked out (they are, soon after every change); the
    // question does not wait for them where they are not.
    if (!marks_->complete() || FileListImages->ListCount() == 0) {
        return where;
    }
    const int identical = marks_->count(file_actions::PairMark::Identical);
    const QString count = identical == 1
                              ? QStringLiteral("1 file will be deleted.")
                              : QStringLiteral("%1 files will be deleted.").arg(identical);
    return count + QLatin1Char(' ') + where;
}

bool frmMain::CompareFileSize(const QString& File1, const QString& File2) {
    return file_actions::CompareFileSize(ToCorePath(File1), ToCorePath(File2));
}

void frmMain::ImageNotAvailable() {
    const QString folder = FileListImages->Path();
    const int count = FileListImages->ListCount();
    session().haveHeadshots(
        ListedNames(*FileListImages), [this, folder, count](const session::HeadshotsFound& found) {
            // A folder that cannot be looked in holds headshots no one can see: nothing is
            // taken for new, and the person is told why.
            if (found.failure) {
                ReportFailure(ReportOf(*found.failure));
                return;
            }
            // The list read anew meanwhile: its rows are others now.
            if (FileListImages->Path() != folder || FileListImages->ListCount() != count) {
                return;
            }
            for (int i = 0; i < static_cast<int>(found.have.size()); ++i) {
                FileListImages->setSelected(i, !found.have[static_cast<std::size_t>(i)]);
            }
        });
}

void frmMain::cbNoAvailableImage_Click() {
    ImageNotAvailable();
}
