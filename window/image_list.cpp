// The list of new images: a click shows the pair, F5 re-reads, Browse Image and Reload Image.
#include <QDir>

#include "files/file_system.h"
#include "files/path_kind.h"
#include "files/paths.h"
#include "files/qt_text.h"
#include "main_window.h"

using files::FromCorePath;
using files::ToCorePath;

void frmMain::FileListImages_Click() {
    const QString name = FileListImages->FileName();
    if (name.isEmpty()) {
        return;
    }
    CMD.FileName = files::JoinPath(FileListImages->Path(), name);
    // Never waits for a decode: a held arrow key moves on at once, and a picture that cannot be
    // shown says so in its box, so that the next step goes on from it.
    LoadImage(CMD.FileName);
    FileListImages->setToolTip(files::ForDisplay(name));

    // The user goes on the way they went: have that neighbour decoded by then. After a jump (a
    // click, the first step) either way may come next.
    const int row = FileListImages->currentRow();
    const int step = row - lastRow_;
    lastRow_ = row;
    std::vector<int> neighbours{row + 1, row - 1};
    if (step == 1 || step == -1) {
        neighbours = {row + step};
    }
    for (const int neighbour : neighbours) {
        if (neighbour >= 0 && neighbour < FileListImages->ListCount()) {
            PreparePair(files::JoinPath(FileListImages->Path(), FileListImages->List(neighbour)));
        }
    }
}

void frmMain::Form_KeyDown(int keyCode, int shift) {
    // F5 re-reads with or without Shift, Ctrl and Alt.
    if (keyCode == Qt::Key_F5) {
        RefreshList();
    }
    if (QKeySequence(keyCode | shift).matches(QKeySequence(QKeySequence::Undo)) ==
        QKeySequence::ExactMatch) {
        Undo();
    }
    MarkKey(keyCode, shift);
}

void frmMain::Undo(std::function<void()> then) {
    if (busy_ || !session_->journal().canUndo()) {
        return;
    }
    BeginAction(QStringLiteral("Undoing"));
    session().undo([this, then = std::move(then)](const file_actions::UndoOutcome& outcome) {
        EndAction();
        RefreshList([this, then] {
            if (!newImageName.isEmpty()) {
                pictures().forget(CurrentImagePath());
                if (!pair_.counterpart.isEmpty()) {
                    pictures().forget(pair_.counterpart);
                }
                LoadImage(CurrentImagePath());
            }
            if (then) {
                then();
            }
        });
        for (const file_actions::Failure& failure : outcome.failures) {
            ReportFailure(ReportOf(failure));
        }
    });
}

void frmMain::cbBrowseImage_Click() {
    CMD.Filter = QStringLiteral("Images (*.jpg)|*.jpg|All Files (*.*)|*.*");
    CMD.DialogTitle = QStringLiteral("Select New Image");
    CMD.CancelError = true;
    if (!CMD.ShowOpen()) {
        return;
    }
    ShowChosenImage(CMD.FileName);
}

void frmMain::ShowChosenImage(const QString& path, std::function<void()> then) {
    const std::filesystem::path chosen = ToCorePath(path);
    std::filesystem::path folder = files::SplitAtLastSeparator(chosen).folder;
    // A file in the root: the text before the separator is empty, but the list shows the root.
    if (folder.empty() && !chosen.empty() && chosen.native().front() == files::kSeparator) {
        folder = std::filesystem::path::string_type(1, files::kSeparator);
    }
    // The photo is shown at once; the list follows once its folder is read. A name that may
    // stand for another waits for the list, below.
    const bool exact =
        !files::SplitAtLastSeparator(path).name.contains(QChar::ReplacementCharacter);
    if (exact) {
        LoadImage(path, PairFailures::AlsoToldAlone);
    }
    ListFolder(FromCorePath(folder), [this, path, exact, then = std::move(then)] {
        // The file dialog gives a name that is not UTF-8 back with U+FFFD in its place, which
        // may be the name of another file: the listed entry it stands for is the file meant, and
        // where more than one looks like it, none is taken for it.
        const QString name = files::SplitAtLastSeparator(path).name;
        if (name.contains(QChar::ReplacementCharacter)) {
            QStringList alike;
            for (int row = 0; row < FileListImages->ListCount(); ++row) {
                if (files::ForDisplay(FileListImages->List(row)) == name) {
                    alike << FileListImages->List(row);
                }
            }
            if (alike.size() > 1) {
                ReportFailure(
                    {QStringLiteral("Could not show \"%1\"").arg(path),
                     QStringLiteral("The names of %1 files in its folder look like it; choose "
                                    "the one meant in the list")
                         .arg(alike.size()),
                     {}});
                return;
            }
            LoadImage(
                alike.size() == 1 ? files::JoinPath(FileListImages->Path(), alike.front()) : path,
                PairFailures::AlsoToldAlone);
        } else if (!exact) {
            LoadImage(path, PairFailures::AlsoToldAlone);
        }
        if (then) {
            then();
        }
    });
}

void frmMain::OpenPath(const QString& given) {
    // A dropped file's URL, and a path typed on Windows, may come with '/' between the names;
    // the list, the fields and the paths joined from them split at the system's own separator.
    const QString path = QDir::toNativeSeparators(given);
    session().lookAtPath(files::ToCorePath(path),
                         [this, path](const files::PathLook& look) { OpenLookedAt(path, look); });
}

void frmMain::OpenLookedAt(const QString& path, const files::PathLook& look) {
    if (look.kind == files::PathKind::Folder) {
        CMD.FileName = files::JoinPath(path, QStringLiteral("*.jpg"));
        ListFolder(path);
        return;
    }
    if (look.kind != files::PathKind::File) {
        // Told as what it is: a pipe or a device is there, or a loop of links, not nothing.
        const std::string why = files::WhyNotOpenable(look);
        QString reason = files::FromUtf8(why);
        if (!reason.isEmpty()) {
            reason[0] = reason[0].toUpper();
        }
        ReportFailure({QStringLiteral("Could not open \"%1\"").arg(files::ForDisplay(path)),
                       reason.isEmpty() ? QStringLiteral("No such file or folder") : reason,
                       {}});
        return;
    }
    CMD.FileName = path;
    ShowChosenImage(path, [this, path] {
        // Opened from outside, the photo is also the list's current entry, so that the arrow
        // keys go on from it.
        const QString name = files::SplitAtLastSeparator(path).name;
        for (int row = 0; row < FileListImages->ListCount(); ++row) {
            if (FileListImages->List(row) == name) {
                FileListImages->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
                FileListImages->setToolTip(files::ForDisplay(name));
                break;
            }
        }
    });
}

void frmMain::cbReload_Click() {
    if (newImageName.isEmpty()) {
        return;
    }
    const QString path = CurrentImagePath();
    // Reloading is for files changed on the disk: read both again whatever the cache holds.
    pictures().forget(path);
    if (!pair_.counterpart.isEmpty()) {
        pictures().forget(pair_.counterpart);
    }
    LoadImage(path, PairFailures::AlsoToldAlone);
}
