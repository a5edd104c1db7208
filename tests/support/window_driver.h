// The window as a person meets it: its controls found by the names they carry (objectName), the
// photo it shows, and the folders of the session it is a view of. Tests and benchmarks drive the
// real widgets through it, so that nothing of frmMain's insides is an interface.
#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QString>

#include "window/check_box.h"
#include "window/file_list_box.h"
#include "window/main_window.h"
#include "window/picture_box.h"

namespace testing_support {

// The window's controls, each found by its objectName: `ui(w).FileListImages->setCurrentRow(1)`.
struct WindowUi {
    PictureBox* picExisting;
    PictureBox* picNew;
    QPushButton* cbBrowseImage;
    QPushButton* cbCopyImage;
    FileListBox* FileListImages;
    QPushButton* cbEditImage;
    QPushButton* cbReload;
    QPushButton* cbSetHeadshotFolder;
    QLabel* labelImageSizeExisting;
    QLabel* labelImageSizeNew;
    CheckBox* checkNoResizeLeft;
    CheckBox* checkAlsoCopyTo;
    QLineEdit* textCopyFolder;
    CheckBox* checkNoResizeRight;
    QPushButton* cbOpenImage;
    QLabel* labelImageCount;
    QPushButton* cbRemoveIdenticals;
    QPushButton* cbNoAvailableImage;
    QLabel* labelMarkSummary;
};

// Finds them all. A control the window does not have under its name, or not of its kind, is an
// exception naming it: the test fails there, rather than on a null pointer later.
WindowUi ui(const frmMain& window);

// The photo shown on the right (CurrentImagePath), as its name and its folder; empty while none
// is shown.
QString shownName(const frmMain& window);
QString shownFolder(const frmMain& window);

// The session's folders, as the window's text.
QString headshotFolder(frmMain& window);
QString additionalFolder(frmMain& window);

}  // namespace testing_support
