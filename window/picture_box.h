// A picture box: shows one picture, unscaled from its top-left corner or fitted to its width.
#pragma once

#include <QFrame>

class PictureBox : public QFrame {
    Q_OBJECT
public:
    explicit PictureBox(QWidget* parent = nullptr);
};
