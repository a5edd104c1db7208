// Showing a new image beside its counterpart, and fitting a picture to its box.
#include <algorithm>

#include "files/file_system.h"
#include "files/paths.h"
#include "files/qt_text.h"
#include "main_window.h"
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
    return files::JoinPath(headshotFolder, name);
}

void frmMain::PreparePicture(const PictureBox& box, const QString& path, const CheckBox& noResize) {
    pictures().request(path, noResize.Value() == 0 ? box.requestFitted() : box.requestUnscaled());
}

void frmMain::PreparePair(const QString& newImagePath) {
    PreparePicture(*picNew, newImagePath, *checkNoResizeRight);
    const QString counterpart = CounterpartOf(files::SplitAtLastSeparator(newImagePath).name);
    if (!counterpart.isEmpty() && files::FileExists(ToCorePath(counterpart))) {
        PreparePicture(*picExisting, counterpart, *checkNoResizeLeft);
    }
}

void frmMain::LoadImage(const QString& FilePath) {
    const files::QtSplitPath split = files::SplitAtLastSeparator(FilePath);
    newImageName = split.name;
    newImageFolder = split.folder;

    // Both pictures decode at the same time on worker threads; they are shown one after the
    // other below, so that a new picture that fails still leaves the counterpart unshown.
    PreparePair(FilePath);

    const QSize newSize = ShowPictureIn(*picNew, FilePath, *checkNoResizeRight);
    labelImageSizeNew->setText(SizeText(newSize));

    const QString counterpart = CounterpartOf(newImageName);
    if (!counterpart.isEmpty() && files::FileExists(ToCorePath(counterpart))) {
        const QSize existingSize = ShowPictureIn(*picExisting, counterpart, *checkNoResizeLeft);
        labelImageSizeExisting->setText(SizeText(existingSize));
        cbCopyImage->setText(QStringLiteral("<< Replace Image"));
    } else {
        picExisting->clearPicture();
        labelImageSizeExisting->clear();
        cbCopyImage->setText(QStringLiteral("<< Copy Image"));
    }
}

void frmMain::picStretch(PictureBox& PictureBox) {
    if (!PictureBox.hasPicture()) {
        return;
    }
    const QSize size = PictureBox.pictureSize();
    // The height follows from the box's width in layout units, which rounding to pixels would
    // make drift by a few twips.
    const double widthTwips = &PictureBox == picNew ? kPicNew.width
                              : &PictureBox == picExisting
                                  ? kPicExisting.width
                                  : PictureBox.width() * kTwipsPerPixel / layoutScale_;
    const double heightTwips = widthTwips * size.height() / size.width() - 50;
    // A picture more than 80 times as wide as high would give no height at all: the box keeps
    // its frame and one row of picture.
    const int height =
        std::max(TwipsToPixels(heightTwips, layoutScale_), 2 * PictureBox.frameWidth() + 1);
    PictureBox.resize(PictureBox.width(), height);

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

QSize frmMain::ShowPictureIn(PictureBox& box, const QString& path, const CheckBox& noResize) {
    const bool fit = noResize.Value() == 0;
    const pictures::Picture picture =
        pictures().request(path, fit ? box.requestFitted() : box.requestUnscaled()).result();
    pictures::ThrowIfFailed(picture, path);
    box.setPicture(path, picture);
    if (fit) {
        picStretch(box);
    }
    return picture.size;
}
