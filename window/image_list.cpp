// The list of new images: a click shows the pair, F5 re-reads, Browse Image and Reload Image.
#include <filesystem>

#include "files/paths.h"
#include "files/qt_text.h"
#include "main_window.h"

using files::FromUtf8;
using files::ToUtf8;

namespace {

// "Could not show "/photos/new/smith.jpg"", for the message that tells why.
QString WhatFailed(const std::exception& failure) {
    if (const auto* error = dynamic_cast<const std::filesystem::filesystem_error*>(&failure)) {
        return QStringLiteral("Could not show \"%1\"")
            .arg(FromUtf8(files::FromPath(error->path1())));
    }
    return QStringLiteral("Could not show the picture");
}

}  // namespace

void frmMain::FileListImages_Click() {
    const QString name = FileListImages->FileName();
    if (name.isEmpty()) {
        return;
    }
    CMD.FileName = files::JoinPath(FileListImages->Path(), name);
    // A picture that cannot be shown is told and the list stays usable: the next click or
    // arrow key shows the next one.
    try {
        LoadImage(CMD.FileName);
    } catch (const std::exception& failure) {
        ReportFailure(WhatFailed(failure), failure);
    }
    FileListImages->setToolTip(files::ForDisplay(name));

    // The entries either side are where the user goes next: have them decoded by then.
    const int row = FileListImages->currentRow();
    for (const int neighbour : {row + 1, row - 1}) {
        if (neighbour >= 0 && neighbour < FileListImages->ListCount()) {
            PreparePair(files::JoinPath(FileListImages->Path(), FileListImages->List(neighbour)));
        }
    }
}

void frmMain::Form_KeyDown(int keyCode, int shift) {
    (void)shift;  // F5 re-reads with or without Shift, Ctrl and Alt
    if (keyCode == Qt::Key_F5) {
        FileListImages->Refresh();
        ShowImageCount();
    }
}

void frmMain::cbBrowseImage_Click() {
    CMD.Filter = QStringLiteral("Images (*.jpg)|*.jpg|All Files (*.*)|*.*");
    CMD.DialogTitle = QStringLiteral("Select New Image");
    CMD.CancelError = true;
    if (!CMD.ShowOpen()) {
        return;
    }
    const std::string chosen = ToUtf8(CMD.FileName);
    std::string folder = files::SplitAtLastSeparator(chosen).folder;
    // A file in the root: the text before the separator is empty, but the list shows the root.
    if (folder.empty() && !chosen.empty() && chosen.front() == files::kSeparator) {
        folder = std::string(1, files::kSeparator);
    }
    FileListImages->setPath(FromUtf8(folder));
    ShowImageCount();
    try {
        LoadImage(CMD.FileName);
    } catch (const std::exception& failure) {
        ReportFailure(WhatFailed(failure), failure);
    }
}

void frmMain::cbReload_Click() {
    if (newImageName.isEmpty()) {
        return;
    }
    const QString path = CurrentImagePath();
    // Reloading is for files changed on the disk: read both again whatever the cache holds.
    pictures().forget(path);
    if (const QString counterpart = CounterpartOf(newImageName); !counterpart.isEmpty()) {
        pictures().forget(counterpart);
    }
    try {
        LoadImage(path);
        if (checkNoResizeRight->Value() == 0) {
            picStretch(*picNew);
        }
    } catch (const std::exception& failure) {
        ReportFailure(WhatFailed(failure), failure);
    }
}
