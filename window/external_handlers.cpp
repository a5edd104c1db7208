// Handing the new image to the default viewer or the chosen image editor.
#include "main_window.h"

void frmMain::cbOpenImage_Click() {}

void frmMain::cbEditImage_Click() {}

void frmMain::SetImageEditor() {}
