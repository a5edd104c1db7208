// Deleting selected new images, removing identical ones, and selecting those without a counterpart.
#include "main_window.h"

void frmMain::FileListImages_KeyDown(int keyCode, int shift) {
    (void)keyCode;
    (void)shift;
}

void frmMain::cbRemoveIdenticals_Click() {}

bool frmMain::CompareFileSize(const QString& File1, const QString& File2) {
    (void)File1;
    (void)File2;
    return false;
}

void frmMain::ImageNotAvailable() {}

void frmMain::cbNoAvailableImage_Click() {
    ImageNotAvailable();
}
