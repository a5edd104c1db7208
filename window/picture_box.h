// A picture box: shows one picture, unscaled from its top-left corner or fitted to its width.
// Unscaled, a picture larger than the box can be scrolled (scroll bars, the wheel, dragging).
#pragma once

#include <QFrame>
#include <QFutureWatcher>
#include <QImage>
#include <QScrollBar>
#include <memory>

#include "pictures/picture.h"
#include "pictures/picture_cache.h"

class PictureBox : public QFrame {
    Q_OBJECT
public:
    explicit PictureBox(QWidget* parent = nullptr);

    bool hasPicture() const;
    // The upright size in pixels of the picture shown; empty when the box shows none.
    QSize pictureSize() const;
    // The file the picture came from; empty when the box shows none.
    QString picturePath() const { return path_; }
    const pictures::Picture& picture() const { return picture_; }

    // Shows the loaded picture unscaled from the top-left corner: the rendition is drawn at one
    // picture pixel to one pixel of the box, at the place of its region.
    void setPicture(const QString& path, const pictures::Picture& picture);
    // Shows nothing.
    void clearPicture();
    // Shows no picture but this text, in the middle of the box: why the picture is not shown.
    void showProblem(const QString& text);
    QString problem() const { return problem_; }

    // Draws the whole picture scaled to the inner width, its height in proportion, from now on
    // until the next picture is set. The rendition should be the whole picture at about the
    // width requestFitted() gives, or the drawing is blurred or wasteful.
    void showFitted(const pictures::Picture& rendition);
    bool isFitted() const { return fitted_; }

    // What to decode for this box: the whole picture at the inner width in device pixels, so
    // that it is sharp on a 200 % display; or the part that an unscaled display of a new
    // picture shows first, from its top-left corner.
    pictures::PictureRequest requestFitted() const;
    pictures::PictureRequest requestUnscaled() const;
    // Whether the rendition the box holds already answers the request.
    bool holds(const pictures::PictureRequest& request) const;

    // Where the picture is drawn inside the box, in the box's coordinates.
    QRect drawnRect() const;

    // Where a scrolled box decodes the parts of its picture it does not hold yet.
    void setPictureCache(pictures::PictureCache* cache) { cache_ = cache; }
    // The picture pixel shown at the top-left corner of an unscaled box, and the part of the
    // picture the box shows.
    QPoint scrollPosition() const { return scroll_; }
    QRect visibleRegion() const;
    // Scrolls an unscaled picture, as far as it goes.
    void scrollTo(QPoint position);
    QScrollBar* horizontalScrollBar() const { return horizontal_; }
    QScrollBar* verticalScrollBar() const { return vertical_; }

signals:
    void DblClick();
    // A part of the picture scrolled into view could not be decoded (the file has changed or
    // gone since it was shown).
    void ScrollFailed(const QString& path, const pictures::Picture& picture);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    // The inside less the scroll bars shown.
    QRect viewport() const;
    bool scrollable() const;
    // Shows the scroll bars an unscaled picture needs, with their ranges.
    void layoutScrollBars();
    // Decodes the part of the picture in view when the rendition held does not cover it.
    void fetchVisible();

    QString path_;
    QString problem_;
    pictures::Picture picture_;
    bool fitted_ = false;
    QPoint scroll_;
    QScrollBar* horizontal_;
    QScrollBar* vertical_;
    pictures::PictureCache* cache_ = nullptr;
    std::unique_ptr<QFutureWatcher<pictures::Picture>> fetching_;
    QRect fetchingRegion_;
    bool fetchFailed_ = false;
    bool dragging_ = false;
    QPoint lastDrag_;
};
