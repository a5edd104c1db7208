// The compare view's picture area: the headshot and the new photo drawn where the zoom places
// them, side by side or as a wipe. A frame draws only the part of each photo that is seen, from
// the rendition it is given; the mouse is passed on to the view.
#pragma once

#include <QImage>
#include <QPointF>
#include <QString>
#include <QWidget>
#include <array>
#include <memory>

#include "compare/compare_zoom.h"
#include "pictures/memory_budget.h"

namespace compare {

class ComparePictures : public QWidget {
    Q_OBJECT
public:
    // What one side shows.
    struct Shown {
        QImage image;  // a rendition of the whole upright photo; null while there is none
        // The rendition's share of the memory budget, kept while it is drawn, also once the
        // view no longer wants it.
        std::shared_ptr<pictures::MemoryBudget::Reservation> memory;
        QString text;       // in place of the photo: "No headshot", or why it cannot be shown
        bool full = false;  // the image has all the pixels the zoom asks for
        bool highlighted = false;  // the side that moves alone
    };
    // What the last frame drew, for the tests and the benchmarks.
    struct Frame {
        int number = 0;
        std::array<QSize, 2> drawn{};  // the size of the rendition drawn of each side
        qint64 paintNanoseconds = 0;   // how long drawing it took
    };

    ComparePictures(const CompareZoom& zoom, QWidget* parent);

    void setShown(Side side, Shown shown);
    const Shown& shown(Side side) const { return shown_[static_cast<int>(side)]; }
    const Frame& lastFrame() const { return frame_; }

signals:
    // Wheel steps (positive away from the user), at a point of the area.
    void wheelTurned(double steps, QPointF at, Qt::KeyboardModifiers modifiers);
    // A drag with the left button, by `delta` since the last move.
    void dragged(QPointF from, QPointF delta, Qt::KeyboardModifiers modifiers);
    // The pointer moved with no button held.
    void pointerMoved(QPointF at, Qt::KeyboardModifiers modifiers);
    void doubleClicked();
    void resized();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void drawSide(class QPainter& painter, Side side);

    const CompareZoom& zoom_;
    std::array<Shown, 2> shown_;
    Frame frame_;
    bool dragging_ = false;
    QPointF lastDrag_;
};

}  // namespace compare
