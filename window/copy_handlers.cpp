// Copying the new image into the headshot folder and the additional copy folder.
#include "main_window.h"

void frmMain::cbCopyImage_Click() {}

void frmMain::checkAlsoCopyTo_Click() {}

void frmMain::setAdditionalCopyFolder() {}

void frmMain::textCopyFolder_Click() {
    setAdditionalCopyFolder();
}
