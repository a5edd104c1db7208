/*
 * Draws one picture in a frame, either fitted to the inner width or pixel for pixel with
 * scrolling. Setting a picture stores its rendition, lays out the scroll bars and schedules a
 * paint, which places the image through drawnRect(). The bars, dragging and the wheel all lead to
 * scrollTo(), the one place where the user's scrolling changes scroll_. It then calls
 * fetchVisible(), which asks the cache for a larger region when the one held does not cover the
 * view, and the result replaces the rendition. scroll_ holds the true position; the bars are set
 * to match it with their signals blocked, so they do not call back.
 */
#include "picture_box.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QTextOption>
#include <QWheelEvent>
#include <cmath>

#include "files/qt_text.h"

namespace {

// One step of the wheel scrolls this many pixels.
constexpr int kWheelStep = 48;

}  // namespace

PictureBox::PictureBox(QWidget* parent)
    : QFrame(parent),
      horizontal_(new QScrollBar(Qt::Horizontal, this)),
      vertical_(new QScrollBar(Qt::Vertical, this)) {
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    horizontal_->setObjectName(QStringLiteral("horizontalScrollBar"));
    vertical_->setObjectName(QStringLiteral("verticalScrollBar"));
    for (QScrollBar* bar : {horizontal_, vertical_}) {
        // Keeps the keyboard focus where it was when a bar is clicked.
        bar->setFocusPolicy(Qt::NoFocus);
        bar->hide();
        // Either bar reports both values, so one handler serves both directions.
        connect(bar, &QScrollBar::valueChanged, this, [this] {
            scrollTo({horizontal_->value(), vertical_->value()});
        });
    }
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
    scroll_ = {};
    // Destroying the watcher drops a decode still under way for the previous picture; its result
    // would otherwise be stored as part of this one.
    fetching_.reset();
    fetchFailed_ = false;
    layoutScrollBars();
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
    scroll_ = {};
    fetching_.reset();
    layoutScrollBars();
    setAccessibleDescription(QStringLiteral("No picture"));
    update();
}

// The text is stored after clearPicture(), which empties problem_ and sets its own description.
// The repaint it schedules comes later and so finds the new text.
void PictureBox::showProblem(const QString& text) {
    clearPicture();
    problem_ = text;
    setAccessibleDescription(text);
}

// Swaps the rendition but keeps path_. Pending region decodes are dropped, since their result
// would replace the fitted rendition.
void PictureBox::showFitted(const pictures::Picture& rendition) {
    picture_ = rendition;
    fitted_ = true;
    scroll_ = {};
    fetching_.reset();
    layoutScrollBars();
    update();
}

pictures::PictureRequest PictureBox::requestFitted() const {
    const double width = contentsRect().width() * devicePixelRatioF();
    // Rounded up so that the rendition is not narrower than the box: 333 units at a ratio of 1.5
    // make 499.5, so 500 is asked for. The minimum of 1 matters because holds() takes a width of 0
    // to mean a region request.
    return pictures::PictureRequest::Fitted(std::max(1, static_cast<int>(std::ceil(width))));
}

pictures::PictureRequest PictureBox::requestUnscaled() const {
    return pictures::PictureRequest::Region(QRect(QPoint(0, 0), contentsRect().size()));
}

bool PictureBox::holds(const pictures::PictureRequest& request) const {
    // A thumbnail stands in for the picture until it is decoded; it answers nothing.
    if (!hasPicture() || picture_.request.thumbnail) {
        return false;
    }
    if (request.width > 0) {
        // Fitted renditions must match exactly, so a box that has changed its width asks for a new
        // one.
        return picture_.request.width == request.width;
    }
    // A region is answered by any rendition at full resolution that covers it.
    if (picture_.request.width > 0) {
        return false;
    }
    // An empty region stands for the whole picture. Clipping to the picture lets a small one
    // answer a large box: for 300 x 200 pixels in a 400 x 400 box, holding 300 x 200 is enough.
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
        // The height follows from the full picture's proportions, not the rendition's: 1000 x 1500
        // in a box 400 wide is drawn 600 high. It may run past the bottom, where paintEvent clips
        // it.
        const int height = std::max(
            1, static_cast<int>(std::lround(static_cast<double>(width) * picture_.size.height() /
                                            picture_.size.width())));
        return {inside.topLeft(), QSize(width, height)};
    }
    // With a region starting at x = 200 and a scroll position of 250, the image starts 50 pixels
    // left of the inner edge, which puts picture pixel 250 at the edge.
    return {inside.topLeft() + picture_.region.topLeft() - scroll_, picture_.image.size()};
}

QRect PictureBox::viewport() const {
    QRect inside = contentsRect();
    // isVisibleTo() tells whether the bar would show with its box, so the answer also holds before
    // the window itself is shown.
    if (horizontal_->isVisibleTo(this)) {
        inside.setBottom(inside.bottom() - horizontal_->height());
    }
    if (vertical_->isVisibleTo(this)) {
        inside.setRight(inside.right() - vertical_->width());
    }
    return inside;
}

// Given in picture pixels and clipped to the picture. It is empty for a fitted picture, which also
// keeps fetchVisible() from asking for anything.
QRect PictureBox::visibleRegion() const {
    if (!hasPicture() || fitted_) {
        return {};
    }
    return QRect(scroll_, viewport().size()) & QRect(QPoint(0, 0), picture_.size);
}

bool PictureBox::scrollable() const {
    return horizontal_->isVisibleTo(this) || vertical_->isVisibleTo(this);
}

void PictureBox::layoutScrollBars() {
    const QRect inside = contentsRect();
    const int extent = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    bool across = false;
    bool down = false;
    if (hasPicture() && !fitted_) {
        // A bar for one direction takes room from the other, which may then need one too.
        const QSize size = picture_.size;
        // The width is tested twice because the vertical bar can bring on the horizontal one. With
        // 16 pixel bars in a 400 x 300 box, a picture of 390 x 500 fits across at first, needs a
        // bar down, and then has only 384 left.
        across = size.width() > inside.width();
        down = size.height() > inside.height() - (across ? extent : 0);
        across = size.width() > inside.width() - (down ? extent : 0);
    }
    const QSize shown(inside.width() - (down ? extent : 0),
                      inside.height() - (across ? extent : 0));
    // QRect's bottom() is the last row inside, hence the + 1: for rows 0 to 299 and an extent of
    // 16 the bar starts at 284.
    horizontal_->setGeometry(inside.left(), inside.bottom() - extent + 1, shown.width(), extent);
    vertical_->setGeometry(inside.right() - extent + 1, inside.top(), extent, shown.height());
    horizontal_->setVisible(across);
    vertical_->setVisible(down);
    // Changing a range can change the value and emit valueChanged, which would call scrollTo()
    // while only one bar is up to date.
    const QSignalBlocker quietAcross(horizontal_);
    const QSignalBlocker quietDown(vertical_);
    // The maximum puts the picture's last column at the edge of the view: 1000 wide with 384 shown
    // gives 616. A hidden bar gets 0, which forces the position in that direction back to 0.
    horizontal_->setRange(0, across ? picture_.size.width() - shown.width() : 0);
    vertical_->setRange(0, down ? picture_.size.height() - shown.height() : 0);
    horizontal_->setPageStep(std::max(1, shown.width()));
    vertical_->setPageStep(std::max(1, shown.height()));
    horizontal_->setSingleStep(kWheelStep);
    vertical_->setSingleStep(kWheelStep);
    // A box that has grown may allow less scrolling than before, so the old position is brought
    // back into range before the bars take it.
    scroll_ = {std::clamp(scroll_.x(), 0, horizontal_->maximum()),
               std::clamp(scroll_.y(), 0, vertical_->maximum())};
    horizontal_->setValue(scroll_.x());
    vertical_->setValue(scroll_.y());
}

void PictureBox::scrollTo(QPoint position) {
    const QPoint clamped(std::clamp(position.x(), 0, horizontal_->maximum()),
                         std::clamp(position.y(), 0, vertical_->maximum()));
    // Stopping when nothing changes spares a repaint and a fetch, for instance when dragging on
    // against an edge.
    if (clamped == scroll_ || !hasPicture() || fitted_) {
        return;
    }
    scroll_ = clamped;
    {
        const QSignalBlocker quietAcross(horizontal_);
        const QSignalBlocker quietDown(vertical_);
        horizontal_->setValue(scroll_.x());
        vertical_->setValue(scroll_.y());
    }
    update();
    fetchVisible();
}

// Keeps at most one decode running. When it finishes it calls this method again, so a view that
// has moved on meanwhile is caught up with.
void PictureBox::fetchVisible() {
    const QRect visible = visibleRegion();
    if (cache_ == nullptr || visible.isEmpty() || fetchFailed_ || picture_.request.width > 0 ||
        picture_.region.contains(visible)) {
        return;
    }
    if (fetching_ && fetchingRegion_.contains(visible)) {
        return;
    }
    if (fetching_) {
        return;  // the next part is asked for once this one is here
    }
    // Half a box more on every side, so that scrolling on finds it decoded.
    const QSize margin = viewport().size() / 2;
    // A 400 x 300 view in the middle of a large picture asks for 800 x 600; at the top-left corner
    // clipping leaves 600 x 450.
    fetchingRegion_ =
        visible.adjusted(-margin.width(), -margin.height(), margin.width(), margin.height()) &
        QRect(QPoint(0, 0), picture_.size);
    fetching_ = std::make_unique<QFutureWatcher<pictures::Picture>>();
    connect(fetching_.get(), &QFutureWatcherBase::finished, this, [this] {
        // Copied out before the reset, which destroys the watcher. The reset in turn lets the
        // fetchVisible() call at the end start another decode.
        const pictures::Picture part = fetching_->future().result();
        fetching_.reset();
        if (part.error == pictures::PictureError::Stopped) {
            return;  // another pair is being shown: this one is no longer needed
        }
        if (part.image.isNull()) {
            fetchFailed_ = true;  // told once; the parts held stay shown
            emit ScrollFailed(path_, part);
            return;
        }
        // The new part replaces the old one whole; regions are not joined, so scrolling back
        // beyond it decodes again.
        picture_ = part;
        update();
        fetchVisible();
    });
    // Set only after the connection is made, so that a future that is already finished still
    // reaches the handler.
    fetching_->setFuture(cache_->request(path_, pictures::PictureRequest::Region(fetchingRegion_)));
}

void PictureBox::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    if (!hasPicture()) {
        if (!problem_.isEmpty()) {
            QPainter painter(this);
            // Between words; only a path or a name too long for a line is broken inside.
            QTextOption option(Qt::AlignCenter);
            option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
            painter.drawText(QRectF(contentsRect().adjusted(8, 8, -8, -8)), problem_, option);
        }
        return;
    }
    QPainter painter(this);
    // Keeps the picture out from under the scroll bars and the corner between them; a fitted one
    // has no bars and may use the whole inside.
    painter.setClipRect(fitted_ ? contentsRect() : viewport());
    painter.setRenderHint(QPainter::SmoothPixmapTransform, fitted_);
    painter.drawImage(QRectF(drawnRect()), picture_.image);
}

void PictureBox::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    // The bars' places and ranges depend on the inner size, and a smaller or larger box may need
    // different bars.
    layoutScrollBars();
}

void PictureBox::mousePressEvent(QMouseEvent* event) {
    // With nothing to scroll the press goes on to the base class, and no drag begins.
    if (event->button() == Qt::LeftButton && scrollable()) {
        dragging_ = true;
        lastDrag_ = event->position().toPoint();
        setCursor(Qt::ClosedHandCursor);
        event->accept();
        return;
    }
    QFrame::mousePressEvent(event);
}

void PictureBox::mouseMoveEvent(QMouseEvent* event) {
    if (dragging_) {
        const QPoint at = event->position().toPoint();
        // The picture follows the hand.
        scrollTo(scroll_ - (at - lastDrag_));
        // Moved on even when scrollTo() stopped at an edge, so turning back scrolls at once
        // instead of first making up the distance dragged past it.
        lastDrag_ = at;
        event->accept();
        return;
    }
    QFrame::mouseMoveEvent(event);
}

void PictureBox::mouseReleaseEvent(QMouseEvent* event) {
    if (dragging_ && event->button() == Qt::LeftButton) {
        dragging_ = false;
        unsetCursor();
        event->accept();
        return;
    }
    QFrame::mouseReleaseEvent(event);
}

void PictureBox::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        // Qt sends this event in place of the second press, so no new drag starts and the release
        // that follows goes to the base class.
        dragging_ = false;
        unsetCursor();
        emit DblClick();
        event->accept();
        return;
    }
    QFrame::mouseDoubleClickEvent(event);
}

void PictureBox::wheelEvent(QWheelEvent* event) {
    if (!scrollable()) {
        QFrame::wheelEvent(event);
        return;
    }
    QPoint turned = event->angleDelta();
    // Shift turns the wheel sideways, as in other programs.
    if (event->modifiers().testFlag(Qt::ShiftModifier) && turned.x() == 0) {
        turned = {turned.y(), 0};
    }
    // Qt reports 120 for one notch of a common wheel, which gives 48 pixels. Multiplying first
    // keeps the small turns of finer devices: 15 gives 6 pixels, where dividing first would round
    // to 0.
    scrollTo(scroll_ - turned * kWheelStep / 120);
    // Accepted even at the edge of the picture, so the turn is not passed on to the parent widget.
    event->accept();
}
