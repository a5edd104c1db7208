// Showing a new image beside its counterpart, and fitting a picture to its box.
#include <algorithm>
#include <exception>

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

QString frmMain::CounterpartOf(const QString& name) const {
    // Without a headshot folder there is nothing to compare with; joining would look in the
    // root of the file system instead.
    if (headshotFolder.isEmpty()) {
        return {};
    }
    try {
        const auto counterpart =
            files::FindCounterpart(ToCorePath(headshotFolder), ToCorePath(name));
        return counterpart ? files::JoinPath(headshotFolder, files::FromCorePath(counterpart->name))
                           : QString();
    } catch (const std::exception&) {
        // Nothing to show beside the photo; a copy looks again itself and tells why it cannot.
        return {};
    }
}

frmMain::PendingPicture frmMain::PreparePicture(const PictureBox& box, const QString& path,
                                                const CheckBox& noResize) {
    pictures::PictureKey key{path,
                             noResize.Value() == 0 ? box.requestFitted() : box.requestUnscaled()};
    QFuture<pictures::Picture> picture = pictures().request(key.path, key.request);
    return {std::move(key), std::move(picture)};
}

std::vector<frmMain::PendingPicture> frmMain::PreparePair(const QString& newImagePath) {
    std::vector<PendingPicture> pair{PreparePicture(*picNew, newImagePath, *checkNoResizeRight)};
    const QString counterpart = CounterpartOf(files::SplitAtLastSeparator(newImagePath).name);
    if (!counterpart.isEmpty() && files::FileExists(ToCorePath(counterpart))) {
        pair.push_back(PreparePicture(*picExisting, counterpart, *checkNoResizeLeft));
    }
    return pair;
}

void frmMain::LoadImage(const QString& FilePath, PairFailures failures) {
    const files::QtSplitPath split = files::SplitAtLastSeparator(FilePath);
    newImageName = split.name;
    newImageFolder = split.folder;
    try {
        newImageSeen = files::IdentifyFile(ToCorePath(FilePath));
    } catch (const std::exception&) {
        newImageSeen = {};
    }

    // Both pictures decode at the same time on worker threads. Whatever is still decoding for a
    // pair asked for before (one the user has stepped past, or neighbours made ready for a step
    // not taken) stops, so that it neither holds the threads nor the memory.
    std::vector<PendingPicture> pair = PreparePair(FilePath);
    std::vector<pictures::PictureKey> keys;
    for (const PendingPicture& picture : pair) {
        keys.push_back(picture.key);
        keys.push_back({picture.key.path, pictures::PictureRequest::Thumbnail()});
    }
    pictures().cancelAllBut(keys);

    const std::uint64_t generation = ++pair_.generation;
    pair_.pending = true;
    pair_.failures = failures;
    pair_.newPath = FilePath;
    pair_.counterpart = pair.size() > 1 ? pair[1].key.path : QString();
    pair_.pictures = std::move(pair);
    // Known at once from the file's presence, so that the button tells what a click would do
    // before the pictures are there.
    ShowCopyCaption(!pair_.counterpart.isEmpty());
    newImageProblem.clear();

    bool ready = true;
    for (const PendingPicture& picture : pair_.pictures) {
        ready = ready && picture.picture.isFinished();
    }
    if (ready) {
        ShowPair(generation);
        return;
    }
    // Until the pictures come, the boxes show nothing rather than the pair of an entry passed.
    picNew->clearPicture();
    labelImageSizeNew->clear();
    picExisting->clearPicture();
    labelImageSizeExisting->clear();
    for (std::size_t side = 0; side < pair_.pictures.size(); ++side) {
        PendingPicture& picture = pair_.pictures[side];
        picture.picture.then(
            this, [this, generation](const pictures::Picture&) { ShowPair(generation); });
        // Meanwhile the thumbnail a camera stores in the photo, which is there in a moment: a
        // held arrow key shows something of each photo it stops on.
        if (picture.key.request.width > 0) {
            pictures()
                .request(picture.key.path, pictures::PictureRequest::Thumbnail())
                .then(this, [this, generation, side](const pictures::Picture& thumbnail) {
                    ShowThumbnail(generation, side, thumbnail);
                });
        }
    }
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
    if (!files::FileExists(ToCorePath(path))) {
        // The photo has gone: nothing is shown for it, so that no button offers to copy, open or
        // delete it, and no decode still on its way shows it again.
        const std::uint64_t next = pair_.generation + 1;
        pair_ = PairShown{};
        pair_.generation = next;
        newImageName.clear();
        newImageProblem.clear();
        picNew->clearPicture();
        labelImageSizeNew->clear();
        picExisting->clearPicture();
        labelImageSizeExisting->clear();
        ShowCopyCaption(false);
        return;
    }
    // Its headshot has come or gone since the pair was shown: the pair is shown as it now is.
    const QString counterpart = CounterpartOf(newImageName);
    const bool hasCounterpart =
        !counterpart.isEmpty() && files::FileExists(ToCorePath(counterpart));
    if (pair_.newPath == path && hasCounterpart != !pair_.counterpart.isEmpty()) {
        LoadImage(path, pair_.failures);
    }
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
}

void frmMain::ShowPair(std::uint64_t generation) {
    if (generation != pair_.generation || !pair_.pending) {
        return;
    }
    for (const PendingPicture& picture : pair_.pictures) {
        if (!picture.picture.isFinished()) {
            return;
        }
    }
    for (const PendingPicture& picture : pair_.pictures) {
        // Stopped by a change of the file on the disk while it was read: read it as it now is.
        if (picture.picture.result().error == pictures::PictureError::Cancelled) {
            LoadImage(pair_.newPath, pair_.failures);
            return;
        }
    }
    pair_.pending = false;

    // A picture that cannot be shown says why in its own box, naming the file; the other box
    // shows its picture all the same, so that the button tells whether a headshot would be
    // replaced.
    std::vector<FailureReport> failures;
    const auto show = [&](PictureBox& box, QLabel& label, const QString& path,
                          const pictures::Picture& picture, const CheckBox& noResize) {
        try {
            label.setText(SizeText(ShowPicture(box, path, picture, noResize)));
        } catch (const std::exception& failure) {
            const FailureReport report = ShowingReportOf(failure);
            box.showProblem(MessageText(report));
            label.setText(report.reason);
            failures.push_back(report);
        }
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
    if (pair_.pictures.size() > 1) {
        show(*picExisting, *labelImageSizeExisting, pair_.counterpart,
             pair_.pictures[1].picture.result(), *checkNoResizeLeft);
    } else {
        picExisting->clearPicture();
        labelImageSizeExisting->clear();
    }
    if (pair_.failures == PairFailures::AlsoToldAlone) {
        for (const FailureReport& report : failures) {
            ReportFailure(report);
        }
    }
}

void frmMain::WaitForPair() {
    while (pair_.pending) {
        // A decode that has no thread yet runs in this wait itself, and its continuation with it:
        // that shows the pair from inside the wait, and may ask for the pair anew, which replaces
        // the pictures waited on. So the wait holds its own copies.
        std::vector<QFuture<pictures::Picture>> decoding;
        for (const PendingPicture& picture : pair_.pictures) {
            decoding.push_back(picture.picture);
        }
        for (QFuture<pictures::Picture>& picture : decoding) {
            picture.waitForFinished();
        }
        ShowPair(pair_.generation);
    }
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
    const QString path = PictureBox.picturePath();
    const pictures::Picture rendition = pictures().request(path, request).result();
    pictures::ThrowIfFailed(rendition, path);
    PictureBox.showFitted(rendition);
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

QSize frmMain::ShowPictureIn(PictureBox& box, const QString& path, const CheckBox& noResize) {
    const bool fit = noResize.Value() == 0;
    return ShowPicture(
        box, path,
        pictures().request(path, fit ? box.requestFitted() : box.requestUnscaled()).result(),
        noResize);
}

QSize frmMain::ShowPicture(PictureBox& box, const QString& path, const pictures::Picture& picture,
                           const CheckBox& noResize) {
    pictures::ThrowIfFailed(picture, path);
    box.setPicture(path, picture);
    if (noResize.Value() == 0) {
        picStretch(box);
    }
    return picture.size;
}
