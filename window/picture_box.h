// A picture box: shows one picture, unscaled from its top-left corner or fitted to its width.
#pragma once

#include <QFrame>
#include <QImage>

#include "pictures/picture.h"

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
    // that it is sharp on a 200 % display; or the part that an unscaled display can show.
    pictures::PictureRequest requestFitted() const;
    pictures::PictureRequest requestUnscaled() const;
    // Whether the rendition the box holds already answers the request.
    bool holds(const pictures::PictureRequest& request) const;

    // Where the picture is drawn inside the box, in the box's coordinates.
    QRect drawnRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString path_;
    QString problem_;
    pictures::Picture picture_;
    bool fitted_ = false;
};
