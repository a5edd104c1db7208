// Showing a new image beside its counterpart, and fitting a picture to its box.
#include <algorithm>
#include <exception>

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
    return files::JoinPath(headshotFolder, name);
}

pictures::PictureKey frmMain::PreparePicture(const PictureBox& box, const QString& path,
                                             const CheckBox& noResize) {
    pictures::PictureKey key{path,
                             noResize.Value() == 0 ? box.requestFitted() : box.requestUnscaled()};
    pictures().request(key.path, key.request);
    return key;
}

std::vector<pictures::PictureKey> frmMain::PreparePair(const QString& newImagePath) {
    std::vector<pictures::PictureKey> keys{
        PreparePicture(*picNew, newImagePath, *checkNoResizeRight)};
    const QString counterpart = CounterpartOf(files::SplitAtLastSeparator(newImagePath).name);
    if (!counterpart.isEmpty() && files::FileExists(ToCorePath(counterpart))) {
        keys.push_back(PreparePicture(*picExisting, counterpart, *checkNoResizeLeft));
    }
    return keys;
}

void frmMain::LoadImage(const QString& FilePath) {
    const files::QtSplitPath split = files::SplitAtLastSeparator(FilePath);
    newImageName = split.name;
    newImageFolder = split.folder;

    // Both pictures decode at the same time on worker threads. Whatever is still decoding for a
    // pair shown before (neighbours made ready for a step the user did not take) stops, so that
    // it neither holds the threads nor the memory.
    pictures().cancelAllBut(PreparePair(FilePath));

    // A new picture that cannot be shown leaves its box empty, never showing the previous
    // photo beside this one's counterpart; the counterpart is looked for all the same, so that
    // the button tells whether a headshot would be replaced.
    newImageProblem.clear();
    std::exception_ptr newFailure;
    try {
        const QSize newSize = ShowPictureIn(*picNew, FilePath, *checkNoResizeRight);
        labelImageSizeNew->setText(SizeText(newSize));
    } catch (const std::exception& failure) {
        picNew->clearPicture();
        labelImageSizeNew->clear();
        newImageProblem = ShowingReportOf(failure).reason;
        newFailure = std::current_exception();
    }

    const QString counterpart = CounterpartOf(newImageName);
    if (!counterpart.isEmpty() && files::FileExists(ToCorePath(counterpart))) {
        cbCopyImage->setText(QStringLiteral("<< Replace Image"));
        try {
            const QSize existingSize = ShowPictureIn(*picExisting, counterpart, *checkNoResizeLeft);
            labelImageSizeExisting->setText(SizeText(existingSize));
        } catch (const std::exception& failure) {
            picExisting->clearPicture();
            labelImageSizeExisting->clear();
            // Told here: what the caller tells is the new picture's failure.
            ReportFailure(ShowingReportOf(failure));
        }
    } else {
        picExisting->clearPicture();
        labelImageSizeExisting->clear();
        cbCopyImage->setText(QStringLiteral("<< Copy Image"));
    }
    if (newFailure) {
        std::rethrow_exception(newFailure);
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
