#include "picture_box.h"

#include <QPainter>
#include <cmath>

#include "files/qt_text.h"

PictureBox::PictureBox(QWidget* parent) : QFrame(parent) {
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
}

bool PictureBox::hasPicture() const {
    return !picture_.image.isNull();
}

QSize PictureBox::pictureSize() const {
    return hasPicture() ? picture_.size : QSize();
}

void PictureBox::setPicture(const QString& path, const pictures::Picture& picture) {
    path_ = path;
    problem_.clear();
    picture_ = picture;
    fitted_ = false;
    // What a screen reader says of the box: the photo's file name and its size.
    setAccessibleDescription(QStringLiteral("%1, %2 x %3 pixels")
                                 .arg(files::SplitAtLastSeparator(path).name)
                                 .arg(picture.size.width())
                                 .arg(picture.size.height()));
    update();
}

void PictureBox::clearPicture() {
    path_.clear();
    problem_.clear();
    picture_ = {};
    fitted_ = false;
    setAccessibleDescription(QStringLiteral("No picture"));
    update();
}

void PictureBox::showProblem(const QString& text) {
    clearPicture();
    problem_ = text;
    setAccessibleDescription(text);
}

void PictureBox::showFitted(const pictures::Picture& rendition) {
    picture_ = rendition;
    fitted_ = true;
    update();
}

pictures::PictureRequest PictureBox::requestFitted() const {
    const double width = contentsRect().width() * devicePixelRatioF();
    return pictures::PictureRequest::Fitted(std::max(1, static_cast<int>(std::ceil(width))));
}

pictures::PictureRequest PictureBox::requestUnscaled() const {
    return pictures::PictureRequest::Region(QRect(QPoint(0, 0), contentsRect().size()));
}

bool PictureBox::holds(const pictures::PictureRequest& request) const {
    if (!hasPicture()) {
        return false;
    }
    if (request.width > 0) {
        return picture_.request.width == request.width;
    }
    // A region is answered by any rendition at full resolution that covers it.
    if (picture_.request.width > 0) {
        return false;
    }
    const QRect wanted = request.region.isEmpty()
                             ? QRect(QPoint(0, 0), picture_.size)
                             : request.region & QRect(QPoint(0, 0), picture_.size);
    return picture_.region.contains(wanted);
}

QRect PictureBox::drawnRect() const {
    if (!hasPicture()) {
        return {};
    }
    const QRect inside = contentsRect();
    if (fitted_) {
        const int width = inside.width();
        const int height = std::max(
            1, static_cast<int>(std::lround(static_cast<double>(width) * picture_.size.height() /
                                            picture_.size.width())));
        return {inside.topLeft(), QSize(width, height)};
    }
    return {inside.topLeft() + picture_.region.topLeft(), picture_.image.size()};
}

void PictureBox::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    if (!hasPicture()) {
        if (!problem_.isEmpty()) {
            QPainter painter(this);
            painter.drawText(contentsRect().adjusted(8, 8, -8, -8),
                             Qt::AlignCenter | Qt::TextWrapAnywhere, problem_);
        }
        return;
    }
    QPainter painter(this);
    painter.setClipRect(contentsRect());
    painter.setRenderHint(QPainter::SmoothPixmapTransform, fitted_);
    painter.drawImage(QRectF(drawnRect()), picture_.image);
}
