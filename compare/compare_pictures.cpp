#include "compare/compare_pictures.h"

#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <cmath>

namespace compare {

namespace {

// A neutral dark gray: it makes neither photo look warmer or brighter than it is.
const QColor kBackground(0x30, 0x30, 0x30);
const QColor kText(0xd8, 0xd8, 0xd8);
const QColor kHighlight(0x4a, 0x9e, 0xff);

QRectF ToQt(const Rect& rect) {
    return {rect.x, rect.y, rect.width, rect.height};
}

}  // namespace

ComparePictures::ComparePictures(const CompareZoom& zoom, QWidget* parent)
    : QWidget(parent), zoom_(zoom) {
    setMouseTracking(true);  // the wipe's divider follows the pointer
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void ComparePictures::setShown(Side side, Shown shown) {
    shown_[static_cast<int>(side)] = std::move(shown);
    update();
}

void ComparePictures::paintEvent(QPaintEvent* /*event*/) {
    QElapsedTimer painting;
    painting.start();
    QPainter painter(this);
    // The background only where no photo covers it: at 1:1 and closer that is the gap alone,
    // and filling the whole area first would write every pixel twice.
    QRegion background(rect());
    for (const Side side : kSides) {
        if (!shown_[static_cast<int>(side)].image.isNull() && !zoom_.photo(side).isEmpty()) {
            const Rect target = zoom_.visibleTarget(side);
            const int left = static_cast<int>(std::ceil(target.x));
            const int top = static_cast<int>(std::ceil(target.y));
            background -= QRect(left, top, static_cast<int>(std::floor(target.right())) - left,
                                static_cast<int>(std::floor(target.bottom())) - top);
        }
    }
    for (const QRect& part : background) {
        painter.fillRect(part, kBackground);
    }
    for (const Side side : kSides) {
        drawSide(painter, side);
    }
    if (zoom_.layout() == Layout::Wipe) {
        // A light line with dark edges shows on bright and dark photos alike.
        const double x = zoom_.divider();
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.fillRect(QRectF(x - 2, 0, 4, height()), QColor(0, 0, 0, 160));
        painter.fillRect(QRectF(x - 1, 0, 2, height()), Qt::white);
    }
    ++frame_.number;
    frame_.paintNanoseconds = painting.nsecsElapsed();
}

void ComparePictures::drawSide(QPainter& painter, Side side) {
    const int index = static_cast<int>(side);
    const Shown& shown = shown_[index];
    frame_.drawn[index] = {};
    Rect region = zoom_.pane(side);
    if (zoom_.layout() == Layout::Wipe) {
        const double split = zoom_.divider();
        region = side == Side::Headshot ? Rect{0, 0, split, region.height}
                                        : Rect{split, 0, region.width - split, region.height};
    }
    const Size photo = zoom_.photo(side);
    if (shown.image.isNull() || photo.isEmpty()) {
        if (!shown.text.isEmpty() && !region.isEmpty()) {
            painter.save();
            painter.setClipRect(ToQt(region));
            QFont face = painter.font();
            face.setPixelSize(18);
            painter.setFont(face);
            painter.setPen(kText);
            painter.drawText(ToQt(region).adjusted(24, 24, -24, -24),
                             Qt::AlignCenter | Qt::TextWordWrap, shown.text);
            painter.restore();
        }
        return;
    }
    const Rect target = zoom_.visibleTarget(side);
    const Rect source = zoom_.visibleSource(side);
    if (!target.isEmpty()) {
        // The rendition may have fewer pixels than the photo: the part seen, in its pixels.
        const double across = shown.image.width() / photo.width;
        const double down = shown.image.height() / photo.height;
        const QRectF part(source.x * across, source.y * down, source.width * across,
                          source.height * down);
        // Beyond 1:1 the photo's own pixels are shown as squares, so that sharpness can be
        // judged; anything scaled down, or a stand-in for the full picture, is smoothed.
        const bool pixelForPixel = shown.full && zoom_.devicePixelsPerPixel(side) / across >= 1;
        painter.setRenderHint(QPainter::SmoothPixmapTransform, !pixelForPixel);
        painter.drawImage(ToQt(target), shown.image, part);
        frame_.drawn[index] = shown.image.size();
    }
    if (shown.highlighted) {
        painter.save();
        painter.setPen(QPen(kHighlight, 3));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(ToQt(region).adjusted(1.5, 1.5, -1.5, -1.5));
        painter.restore();
    }
}

void ComparePictures::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    emit resized();
}

void ComparePictures::wheelEvent(QWheelEvent* event) {
    // Some systems turn Shift with the wheel into sideways scrolling: either way is a zoom.
    const QPoint turned = event->angleDelta();
    const int delta = turned.y() != 0 ? turned.y() : turned.x();
    if (delta != 0) {
        emit wheelTurned(delta / 120.0, event->position(), event->modifiers());
    }
    event->accept();
}

void ComparePictures::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        dragging_ = true;
        lastDrag_ = event->position();
        setCursor(Qt::ClosedHandCursor);
    }
    event->accept();
}

void ComparePictures::mouseMoveEvent(QMouseEvent* event) {
    if (dragging_ && event->buttons().testFlag(Qt::LeftButton)) {
        const QPointF at = event->position();
        emit dragged(lastDrag_, at - lastDrag_, event->modifiers());
        lastDrag_ = at;
    } else {
        emit pointerMoved(event->position(), event->modifiers());
    }
    event->accept();
}

void ComparePictures::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        dragging_ = false;
        unsetCursor();
    }
    event->accept();
}

void ComparePictures::mouseDoubleClickEvent(QMouseEvent* event) {
    dragging_ = false;
    unsetCursor();
    emit doubleClicked();
    event->accept();
}

}  // namespace compare
