// The list of new images: a click shows the pair, F5 re-reads, Browse Image and Reload Image.
#include "main_window.h"

void frmMain::FileListImages_Click() {}

void frmMain::Form_KeyDown(int keyCode, int shift) {
    (void)keyCode;
    (void)shift;
}

void frmMain::cbBrowseImage_Click() {}

void frmMain::cbReload_Click() {}
