// Opening the compare view from the window, stepping through the list inside it, acting on its
// pair with the window's own actions, and coming back.
#include <algorithm>

#include "files/file_system.h"
#include "files/qt_text.h"
#include "main_window.h"

void frmMain::picExisting_DblClick() {
    ShowCompareView();
}

void frmMain::picNew_DblClick() {
    ShowCompareView();
}

void frmMain::FileListImages_DblClick() {
    const QString name = FileListImages->FileName();
    if (name.isEmpty()) {
        return;
    }
    // The keyboard may have made an entry current that is not shown yet.
    if (name != newImageName || FileListImages->Path() != newImageFolder) {
        FileListImages_Click();
    }
    ShowCompareView();
}

compare::ComparePair frmMain::KnownPairOf(const QString& newImagePath) const {
    if (newImagePath == pair_.newPath && (pair_.looked || pair_.predicted)) {
        return {newImagePath, pair_.counterpart};
    }
    return {newImagePath, KnownHeadshotOf(newImagePath).value_or(QString())};
}

void frmMain::ShowComparePairs(int row, int direction) {
    const auto pathAt = [this](int at) {
        return files::JoinPath(FileListImages->Path(), FileListImages->List(at));
    };
    const QString path = row >= 0 ? pathAt(row) : CurrentImagePath();
    QList<compare::ComparePair> neighbours;
    if (row >= 0) {
        for (const int neighbour : {row + direction, row - direction}) {
            if (neighbour >= 0 && neighbour < FileListImages->ListCount()) {
                neighbours << KnownPairOf(pathAt(neighbour));
            }
        }
    }
    // Shown at once as far as the window knows the pair; the look at the files corrects it.
    const compare::ComparePair known = KnownPairOf(path);
    if (compareView_->isVisible()) {
        compareView_->showPair(known, neighbours);
    } else {
        compareView_->open(this, known, neighbours);
    }
    if (compareLook_) {
        compareLook_->stop();
    }
    compareLook_ = session().lookAtPair(
        files::ToCorePath(path), [this, row, known, neighbours](const session::PairLook& look) {
            const compare::ComparePair found{
                known.newImage,
                look.headshot ? files::FromCorePath(look.headshot->path) : QString()};
            if (compareRow_ == row && compareView_->isVisible() &&
                found.headshot != known.headshot) {
                compareView_->showPair(found, neighbours);
            }
        });
}

void frmMain::ShowCompareView() {
    if (newImageName.isEmpty()) {
        return;
    }
    if (compareView_ == nullptr) {
        compareView_ = new compare::CompareView(pictures(), this);
        connect(compareView_, &compare::CompareView::stepRequested, this,
                &frmMain::CompareView_Step);
        connect(compareView_, &compare::CompareView::closed, this, &frmMain::CompareView_Closed);
        connect(compareView_, &compare::CompareView::actionRequested, this,
                &frmMain::CompareView_Act);
        // The marks come after each change: the view's status line follows them.
        connect(marks_, &ListMarks::summaryChanged, this, [this] {
            if (compareView_->isVisible()) {
                ShowComparePlace();
            }
        });
    }
    // Stepping goes through the list from the photo shown, when the list holds it.
    compareRow_ = -1;
    if (FileListImages->Path() == newImageFolder) {
        const auto found = FileListImages->findItems(newImageName, Qt::MatchExactly);
        if (!found.isEmpty()) {
            compareRow_ = FileListImages->row(found.front());
            FileListImages->setCurrentRow(compareRow_, QItemSelectionModel::ClearAndSelect);
        }
    }
    // The view's renditions and the window's draw from one memory budget: what the window had
    // decoded ahead, or was still decoding, for steps it will not take while the view is open
    // makes room for the view's. Only the pair shown (and its thumbnails while it decodes)
    // stays, for when the view closes.
    std::vector<pictures::PictureKey> shown;
    for (const PendingPicture& picture : pair_.pictures) {
        shown.push_back(picture.key);
        shown.push_back({picture.key.path, pictures::PictureRequest::Thumbnail()});
    }
    pictures().dropAllBut(shown);
    ShowComparePairs(compareRow_, 1);
    ShowComparePlace();
    // The window is under the view until it closes: drawing it meanwhile (its list follows every
    // step) would only slow the steps down.
    setUpdatesEnabled(false);
}

void frmMain::CompareView_Step(int delta) {
    const int row = compareRow_ + delta;
    if (compareRow_ < 0 || row < 0 || row >= FileListImages->ListCount()) {
        return;
    }
    compareRow_ = row;
    FileListImages->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
    FileListImages->scrollToItem(FileListImages->item(row));
    ShowComparePairs(row, delta);
    ShowComparePlace();
}

void frmMain::ShowComparePlace() {
    if (compareRow_ < 0) {
        compareView_->setPlace({});
        return;
    }
    QString place =
        QStringLiteral("%1 of %2").arg(compareRow_ + 1).arg(FileListImages->ListCount());
    if (const auto mark = marks_->markOf(compareRow_)) {
        place += QStringLiteral(" \u00b7 ") + ListMarks::TextOf(*mark);
    }
    compareView_->setPlace(place);
}

void frmMain::CompareView_Act(compare::CompareView::Action action) {
    // What the view shows once the action has been done.
    const auto after = [this] {
        if (compareView_ == nullptr || !compareView_->isVisible()) {
            return;
        }
        const int count = FileListImages->ListCount();
        if (count == 0) {
            compareView_->close();
            return;
        }
        compareRow_ = std::clamp(compareRow_, 0, count - 1);
        FileListImages->setCurrentRow(compareRow_, QItemSelectionModel::ClearAndSelect);
        ShowComparePairs(compareRow_, 1);
        ShowComparePlace();
    };
    if (action == compare::CompareView::Action::Undo) {
        Undo(after);
        return;
    }
    if (compareRow_ < 0) {
        return;  // a photo the list does not hold: the window's own buttons act on it
    }
    // The window acts on the pair the view shows, with its own question and messages.
    FileListImages->setCurrentRow(compareRow_, QItemSelectionModel::ClearAndSelect);
    if (FileListImages->List(compareRow_) != newImageName ||
        FileListImages->Path() != newImageFolder) {
        FileListImages_Click();
    }
    if (action == compare::CompareView::Action::Replace) {
        CopyShownImage([this, after](bool copied) {
            if (copied && compareRow_ + 1 < FileListImages->ListCount()) {
                CompareView_Step(1);
                return;
            }
            after();
        });
        return;
    }
    DeleteImages([this, after] {
        // The entry now in the deleted one's place, or the last.
        compareRow_ = FileListImages->currentRow();
        after();
    });
}

void frmMain::CompareView_Closed() {
    setUpdatesEnabled(true);
    activateWindow();
    FileListImages->setFocus(Qt::OtherFocusReason);
    // The window shows the pair the view closed on, so that what the buttons act on is what
    // the user last saw.
    if (compareRow_ >= 0 && FileListImages->List(compareRow_) != newImageName) {
        FileListImages_Click();
    }
    compareRow_ = -1;
}
