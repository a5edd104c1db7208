// A picture box: shows one picture, unscaled from its top-left corner or fitted to its width.
#pragma once

#include <QFrame>

class PictureBox : public QFrame {
    Q_OBJECT
public:
    explicit PictureBox(QWidget* parent = nullptr);

    bool hasPicture() const;
    // The upright size in pixels of the picture shown; empty when the box shows none.
    QSize pictureSize() const;
};
