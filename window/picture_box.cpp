#include "picture_box.h"

PictureBox::PictureBox(QWidget* parent) : QFrame(parent) {
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
}

bool PictureBox::hasPicture() const {
    return false;
}

QSize PictureBox::pictureSize() const {
    return {};
}
