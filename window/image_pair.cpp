// Showing a new image beside its counterpart, and fitting a picture to its box.
#include "main_window.h"

void frmMain::LoadImage(const QString& FilePath) {
    (void)FilePath;
}

void frmMain::picStretch(PictureBox& PictureBox) {
    (void)PictureBox;
}

QSize frmMain::ShowPictureIn(PictureBox& box, const QString& path, const CheckBox& noResize) {
    (void)box;
    (void)path;
    (void)noResize;
    return {};
}
