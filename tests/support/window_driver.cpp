/*
 * Finds the window's widgets by type and object name, and turns the window's current photo path
 * and session folders into QStrings for tests to compare. Each call asks the window afresh and
 * nothing is cached here. The control pointers stay owned by the window, so they must not be used
 * after it is destroyed.
 */
#include "tests/support/window_driver.h"

#include <stdexcept>
#include <string>

#include "files/qt_text.h"

namespace testing_support {

namespace {

// findChild searches the whole widget tree and gives null for a wrong type as well as a wrong
// name, so one check covers both.
template <class Control>
Control* Find(const frmMain& window, const char* name) {
    auto* control = window.findChild<Control*>(QString::fromLatin1(name));
    if (control == nullptr) {
        throw std::logic_error(std::string("the window has no control named ") + name +
                               " of the kind the test expects");
    }
    return control;
}

}  // namespace

// Looks up every control on each call, so one missing control fails even a test that uses another.
// The initializers must keep the order of WindowUi's members.
WindowUi ui(const frmMain& window) {
    return WindowUi{
        .picExisting = Find<PictureBox>(window, "picExisting"),
        .picNew = Find<PictureBox>(window, "picNew"),
        .cbBrowseImage = Find<QPushButton>(window, "cbBrowseImage"),
        .cbCopyImage = Find<QPushButton>(window, "cbCopyImage"),
        .FileListImages = Find<FileListBox>(window, "FileListImages"),
        .cbEditImage = Find<QPushButton>(window, "cbEditImage"),
        .cbReload = Find<QPushButton>(window, "cbReload"),
        .cbSetHeadshotFolder = Find<QPushButton>(window, "cbSetHeadshotFolder"),
        .labelImageSizeExisting = Find<QLabel>(window, "labelImageSizeExisting"),
        .labelImageSizeNew = Find<QLabel>(window, "labelImageSizeNew"),
        .checkNoResizeLeft = Find<CheckBox>(window, "checkNoResizeLeft"),
        .checkAlsoCopyTo = Find<CheckBox>(window, "checkAlsoCopyTo"),
        .textCopyFolder = Find<QLineEdit>(window, "textCopyFolder"),
        .checkNoResizeRight = Find<CheckBox>(window, "checkNoResizeRight"),
        .cbOpenImage = Find<QPushButton>(window, "cbOpenImage"),
        .labelImageCount = Find<QLabel>(window, "labelImageCount"),
        .cbRemoveIdenticals = Find<QPushButton>(window, "cbRemoveIdenticals"),
        .cbNoAvailableImage = Find<QPushButton>(window, "cbNoAvailableImage"),
        .labelMarkSummary = Find<QLabel>(window, "labelMarkSummary"),
    };
}

QString shownName(const frmMain& window) {
    return files::SplitAtLastSeparator(window.CurrentImagePath()).name;
}

// Splits the same path as shownName; the two belong together only if the photo has not changed
// between the calls.
QString shownFolder(const frmMain& window) {
    return files::SplitAtLastSeparator(window.CurrentImagePath()).folder;
}

QString headshotFolder(frmMain& window) {
    return files::FromCorePath(window.session().headshotFolder);
}

// Reads the session, not the text of a control.
QString additionalFolder(frmMain& window) {
    return files::FromCorePath(window.session().additionalFolder);
}

}  // namespace testing_support
