// Showing a new image beside its counterpart, and fitting a picture to its box.
#include <QCoreApplication>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <exception>
#include <utility>

#include "files/counterpart.h"
#include "files/file_system.h"
#include "files/paths.h"
#include "files/qt_text.h"
#include "main_window.h"
#include "window/failure_report.h"
#include "window/layout.h"

using files::ToCorePath;

QString frmMain::SizeText(QSize size) {
    return QStringLiteral("%1 x %2").arg(size.width()).arg(size.height());
}

pictures::PictureCache& frmMain::pictures() {
    if (!pictures_) {
        pictures_ = std::make_unique<pictures::PictureCache>();
    }
    return *pictures_;
}

std::optional<QString> frmMain::KnownHeadshotOf(const QString& newImagePath) const {
    const files::QtSplitPath split = files::SplitAtLastSeparator(newImagePath);
    if (headshotFolder.isEmpty()) {
        return QString();  // nothing to compare with
    }
    if (split.folder != FileListImages->Path()) {
        return std::nullopt;
    }
    const auto found = FileListImages->findItems(files::ForDisplay(split.name), Qt::MatchExactly);
    for (const QListWidgetItem* entry : found) {
        const int row = FileListImages->row(entry);
        if (FileListImages->List(row) == split.name) {
            const auto name = marks_->headshotNameOf(row);
            if (!name) {
                return std::nullopt;
            }
            return name->isEmpty() ? QString() : files::JoinPath(headshotFolder, *name);
        }
    }
    return std::nullopt;
}

frmMain::PendingPicture frmMain::PreparePicture(const PictureBox& box, const QString& path,
                                                const CheckBox& noResize) {
    pictures::PictureKey key{path,
                             noResize.Value() == 0 ? box.requestFitted() : box.requestUnscaled()};
    QFuture<pictures::Picture> picture = pictures().request(key.path, key.request);
    return {std::move(key), std::move(picture)};
}

void frmMain::PreparePair(const QString& newImagePath) {
    PreparePicture(*picNew, newImagePath, *checkNoResizeRight);
    if (const auto known = KnownHeadshotOf(newImagePath)) {
        if (!known->isEmpty()) {
            PreparePicture(*picExisting, *known, *checkNoResizeLeft);
        }
        return;
    }
    neighbourLooks_.push_back(session().lookAtPair(
        files::ToCorePath(newImagePath), [this](const session::PairLook& look) {
            if (look.headshot) {
                PreparePicture(*picExisting, files::FromCorePath(look.headshot->path),
                               *checkNoResizeLeft);
            }
        }));
}

void frmMain::StopNeighbourLooks() {
    for (const session::JobHandle& look : neighbourLooks_) {
        look->stop();
    }
    neighbourLooks_.clear();
}

void frmMain::LoadImage(const QString& FilePath, PairFailures failures) {
    const files::QtSplitPath split = files::SplitAtLastSeparator(FilePath);
    newImageName = split.name;
    newImageFolder = split.folder;
    // Known once the look at the files comes: until then a copy waits for it.
    newImageSeen = {};
    newImageProblem.clear();
    copyWhenKnown_ = nullptr;
    if (pair_.look) {
        pair_.look->stop();
    }
    StopNeighbourLooks();

    // The new photo decodes at once, and so does its headshot where the marks know it already;
    // the look at the files on a worker says what is there, and corrects the pair if need be.
    // Whatever is still decoding for a pair asked for before (one the user has stepped past, or
    // neighbours made ready for a step not taken) stops, so that it neither holds the threads
    // nor the memory.
    std::vector<PendingPicture> pair{PreparePicture(*picNew, FilePath, *checkNoResizeRight)};
    const std::optional<QString> known = KnownHeadshotOf(FilePath);
    if (known && !known->isEmpty()) {
        pair.push_back(PreparePicture(*picExisting, *known, *checkNoResizeLeft));
    }
    std::vector<pictures::PictureKey> keys;
    for (const PendingPicture& picture : pair) {
        keys.push_back(picture.key);
        keys.push_back({picture.key.path, pictures::PictureRequest::Thumbnail()});
    }
    pictures().cancelAllBut(keys);

    const std::uint64_t generation = ++pair_.generation;
    pair_.pending = true;
    pair_.looked = false;
    pair_.failures = failures;
    pair_.newPath = FilePath;
    pair_.counterpart = known.value_or(QString());
    pair_.predicted = known.has_value();
    pair_.pictures = std::move(pair);
    pair_.look = session().lookAtPair(
        files::ToCorePath(FilePath),
        [this, generation](const session::PairLook& look) { PairLooked(generation, look); });
    // The button tells what a click would do before the pictures are there, as far as the
    // marks know it; the look says it for certain.
    if (known) {
        ShowCopyCaption(!known->isEmpty());
    }

    // Until the pictures come, the boxes hold nothing rather than the pair of an entry passed,
    // so that nothing can draw that pair as this one. A picture held by the service comes a turn
    // of the event loop later, after its file has been looked at: meanwhile the boxes are not
    // drawn, so that stepping between pairs held does not flash them empty. They are drawn
    // again with what comes, or empty after a moment without it.
    picNew->clearPicture();
    labelImageSizeNew->clear();
    picExisting->clearPicture();
    labelImageSizeExisting->clear();
    HoldPairBoxes(generation);
    AwaitPictures(generation, 0);
}

void frmMain::PairLooked(std::uint64_t generation, const session::PairLook& look) {
    if (generation != pair_.generation) {
        return;
    }
    pair_.looked = true;
    // The photo as its picture was read, once that is shown, is what a copy takes; the look
    // stands in for it only until then.
    if (look.seen && newImageSeen == files::FileIdentity{}) {
        newImageSeen = *look.seen;
    }
    const QString counterpart =
        look.headshot ? files::FromCorePath(look.headshot->path) : QString();
    pair_.headshotUnknown =
        look.headshotUnknown ? ListMarks::UnknownText(*look.headshotUnknown) : QString();
    ShowCopyCaption(!counterpart.isEmpty());
    if (counterpart != pair_.counterpart) {
        // The marks knew another headshot than the folder now holds: the left box shows what
        // is there.
        pair_.counterpart = counterpart;
        pair_.pictures.resize(1);
        if (!counterpart.isEmpty()) {
            pair_.pictures.push_back(PreparePicture(*picExisting, counterpart, *checkNoResizeLeft));
        }
        if (!pair_.pending) {
            pair_.pending = true;
            picExisting->clearPicture();
            labelImageSizeExisting->clear();
        }
        AwaitPictures(generation, 1);
    }
    ShowPair(generation);
    if (copyWhenKnown_ && !pair_.pending) {
        std::exchange(copyWhenKnown_, nullptr)();
    }
}

void frmMain::AwaitPictures(std::uint64_t generation, std::size_t from) {
    for (std::size_t side = from; side < pair_.pictures.size(); ++side) {
        PendingPicture& picture = pair_.pictures[side];
        pictures::WhenDone(picture.picture, this,
                           [this, generation](const pictures::Picture&) { ShowPair(generation); });
        // Meanwhile the thumbnail a camera stores in the photo, which is there in a moment: a
        // held arrow key shows something of each photo it stops on.
        if (picture.key.request.width > 0) {
            pictures::WhenDone(
                pictures().request(picture.key.path, pictures::PictureRequest::Thumbnail()), this,
                [this, generation, side](const pictures::Picture& thumbnail) {
                    ShowThumbnail(generation, side, thumbnail);
                });
        }
    }
}

void frmMain::HoldPairBoxes(std::uint64_t generation) {
    for (QWidget* widget : {static_cast<QWidget*>(picNew), static_cast<QWidget*>(picExisting),
                            static_cast<QWidget*>(labelImageSizeNew),
                            static_cast<QWidget*>(labelImageSizeExisting)}) {
        widget->setUpdatesEnabled(false);
    }
    QTimer::singleShot(kPairHoldMilliseconds, this, [this, generation] {
        if (generation == pair_.generation) {
            ReleasePairBox(0);
            ReleasePairBox(1);
        }
    });
}

void frmMain::ReleasePairBox(std::size_t side) {
    (side == 0 ? static_cast<QWidget*>(picNew) : picExisting)->setUpdatesEnabled(true);
    (side == 0 ? labelImageSizeNew : labelImageSizeExisting)->setUpdatesEnabled(true);
}

void frmMain::ShowCopyCaption(bool replaces) {
    // A button's new caption takes its key away (the key of an "&" in it, here none): the button
    // keeps the one it has.
    const QKeySequence copyKey = cbCopyImage->shortcut();
    cbCopyImage->setText(replaces ? QStringLiteral("<< Replace Image")
                                  : QStringLiteral("<< Copy Image"));
    cbCopyImage->setShortcut(copyKey);
}

void frmMain::ShowPairAsOnDisk() {
    if (newImageName.isEmpty()) {
        return;
    }
    const QString path = CurrentImagePath();
    const std::uint64_t generation = pair_.generation;
    session().lookAtPair(
        files::ToCorePath(path), [this, path, generation](const session::PairLook& look) {
            if (generation != pair_.generation || path != CurrentImagePath()) {
                return;  // another pair is shown by now, looked at on its own
            }
            if (!look.seen) {
                ClearPair();
                return;
            }
            // Its headshot has come or gone since the pair was shown: the pair is shown as it
            // now is.
            const bool hasCounterpart = look.headshot.has_value();
            if (pair_.newPath == path && hasCounterpart != !pair_.counterpart.isEmpty()) {
                LoadImage(path, pair_.failures);
            }
        });
}

void frmMain::ClearPair() {
    // The photo has gone: nothing is shown for it, so that no button offers to copy, open or
    // delete it, and no decode still on its way shows it again.
    const std::uint64_t next = pair_.generation + 1;
    if (pair_.look) {
        pair_.look->stop();
    }
    pair_ = PairShown{};
    pair_.generation = next;
    copyWhenKnown_ = nullptr;
    newImageName.clear();
    newImageProblem.clear();
    newImageSeen = {};
    picNew->clearPicture();
    labelImageSizeNew->clear();
    picExisting->clearPicture();
    labelImageSizeExisting->clear();
    ReleasePairBox(0);
    ReleasePairBox(1);
    ShowCopyCaption(false);
}

void frmMain::ShowThumbnail(std::uint64_t generation, std::size_t side,
                            const pictures::Picture& thumbnail) {
    // Too late: the user has moved on, or the photo itself is there.
    if (generation != pair_.generation || !pair_.pending || side >= pair_.pictures.size() ||
        pair_.pictures[side].picture.isFinished() || thumbnail.image.isNull()) {
        return;
    }
    PictureBox& box = side == 0 ? *picNew : *picExisting;
    QLabel& label = side == 0 ? *labelImageSizeNew : *labelImageSizeExisting;
    box.setPicture(pair_.pictures[side].key.path, thumbnail);
    FitBoxHeight(box);
    box.showFitted(thumbnail);
    label.setText(SizeText(thumbnail.size));
    ReleasePairBox(side);
}

void frmMain::ShowPair(std::uint64_t generation) {
    if (generation != pair_.generation || !pair_.pending) {
        return;
    }
    // Without the marks' word for its headshot, the pair waits for the look at the files.
    if (!pair_.looked && !pair_.predicted) {
        return;
    }
    for (const PendingPicture& picture : pair_.pictures) {
        if (!picture.picture.isFinished()) {
            return;
        }
    }
    for (const PendingPicture& picture : pair_.pictures) {
        // The file changed on the disk while it was read: read it as it now is. (A decode no
        // longer wanted is of a pair passed, which the generation has told apart already.)
        if (picture.picture.result().error == pictures::PictureError::Changed) {
            LoadImage(pair_.newPath, pair_.failures);
            return;
        }
    }
    pair_.pending = false;
    // The photo as it was read for showing is the one a copy takes.
    if (const files::FileIdentity& read = pair_.pictures[0].picture.result().file;
        read != files::FileIdentity{}) {
        newImageSeen = read;
    }

    // A picture that cannot be shown says why in its own box, naming the file; the other box
    // shows its picture all the same, so that the button tells whether a headshot would be
    // replaced.
    std::vector<FailureReport> failures;
    const auto show = [&](PictureBox& box, QLabel& label, const QString& path,
                          const pictures::Picture& picture, const CheckBox& noResize) {
        if (picture.error) {
            const FailureReport report =
                ShowingReportOf(pictures::PictureFailure(picture, files::ToCorePath(path)));
            box.showProblem(MessageText(report));
            label.setText(report.reason);
            failures.push_back(report);
            return;
        }
        label.setText(SizeText(ShowPicture(box, path, picture, noResize)));
    };
    show(*picNew, *labelImageSizeNew, pair_.newPath, pair_.pictures[0].picture.result(),
         *checkNoResizeRight);
    // The list's mark says so too, for a photo it holds, so that working by marks passes it by.
    const bool listed = FileListImages->Path() == newImageFolder;
    if (!failures.empty()) {
        newImageProblem = failures.front().reason;
        if (listed) {
            marks_->setShownProblem(newImageName, newImageProblem);
        }
    } else if (listed) {
        marks_->clearShownProblem(newImageName);
    }
    bool headshotFailed = false;
    if (pair_.pictures.size() > 1) {
        const std::size_t before = failures.size();
        show(*picExisting, *labelImageSizeExisting, pair_.counterpart,
             pair_.pictures[1].picture.result(), *checkNoResizeLeft);
        headshotFailed = failures.size() > before;
    } else if (!pair_.headshotUnknown.isEmpty()) {
        // Whether it has one cannot be told: the box says why, rather than show none.
        picExisting->showProblem(pair_.headshotUnknown);
        labelImageSizeExisting->clear();
    } else {
        picExisting->clearPicture();
        labelImageSizeExisting->clear();
    }
    ReleasePairBox(0);
    ReleasePairBox(1);
    if (pair_.failures == PairFailures::AlsoToldAlone) {
        for (const FailureReport& report : failures) {
            ReportFailure(report);
        }
    } else if (pair_.failures == PairFailures::HeadshotAlsoToldAlone && headshotFailed) {
        ReportFailure(failures.back());
    }
    if (pair_.looked && copyWhenKnown_) {
        std::exchange(copyWhenKnown_, nullptr)();
    }
}

void frmMain::WaitForPair() {
    // The look and the decodes hand their outcomes over through the event loop.
    while (pair_.pending || FileListImages->reading()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
}

void frmMain::WaitForJobs() {
    // A copy asked for before its pair was known waits for the pair.
    while (session_->pending() > 0 || copyWhenKnown_ || FileListImages->reading()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    QCoreApplication::processEvents();
}

void frmMain::WaitForIdle() {
    do {
        WaitForJobs();
        WaitForPair();
    } while (session_->pending() > 0);
}

void frmMain::picStretch(PictureBox& PictureBox) {
    if (!PictureBox.hasPicture()) {
        return;
    }
    FitBoxHeight(PictureBox);

    const pictures::PictureRequest request = PictureBox.requestFitted();
    if (PictureBox.holds(request)) {
        PictureBox.showFitted(PictureBox.picture());
        return;
    }
    // The fitted rendition is decoded on a worker, and shown once it comes, if the box still
    // shows that file by then.
    const QString path = PictureBox.picturePath();
    QPointer<class PictureBox> box(&PictureBox);
    pictures::WhenDone(
        pictures().request(path, request), this, [box, path](const pictures::Picture& fitted) {
            if (!box || box->picturePath() != path || !box->hasPicture()) {
                return;
            }
            if (fitted.error) {
                const FailureReport report =
                    ShowingReportOf(pictures::PictureFailure(fitted, files::ToCorePath(path)));
                box->showProblem(MessageText(report));
                return;
            }
            box->showFitted(fitted);
        });
}

void frmMain::FitBoxHeight(PictureBox& PictureBox) {
    const QSize size = PictureBox.pictureSize();
    // The height follows from the box's width in layout units, which rounding to pixels would
    // make drift by a few twips.
    const double widthTwips = &PictureBox == picNew ? kPicNew.width
                              : &PictureBox == picExisting
                                  ? kPicExisting.width
                                  : PictureBox.width() * kTwipsPerPixel / layoutScale_;
    // A picture thousands of times as high as wide would reach past what a widget can be (and
    // what an int holds); cut off at the window's edge, it looks the same at Qt's largest.
    const double heightTwips =
        std::min(widthTwips * size.height() / size.width() - 50,
                 static_cast<double>(QWIDGETSIZE_MAX) * kTwipsPerPixel / layoutScale_);
    // A picture more than 80 times as wide as high would give no height at all: the box keeps
    // its frame and one row of picture.
    const int height =
        std::max(TwipsToPixels(heightTwips, layoutScale_), 2 * PictureBox.frameWidth() + 1);
    PictureBox.resize(PictureBox.width(), height);
}

QSize frmMain::ShowPicture(PictureBox& box, const QString& path, const pictures::Picture& picture,
                           const CheckBox& noResize) {
    box.setPicture(path, picture);
    if (noResize.Value() == 0) {
        picStretch(box);
    }
    return picture.size;
}
