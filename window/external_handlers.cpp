// Handing the new image to the default viewer or the chosen image editor.
#include <QPointer>

#include "external_programs/external_programs.h"
#include "files/file_system.h"
#include "files/paths.h"
#include "files/qt_text.h"
#include "main_window.h"

using files::ToCorePath;

namespace {

constexpr auto kEditorKey = "ImageEditor";

}  // namespace

void frmMain::cbOpenImage_Click() {
    if (newImageName.isEmpty()) {
        return;
    }
    // The desktop may say only later that it found no program for the picture; by then the
    // window may have closed.
    const QPointer<frmMain> window(this);
    const auto later = [window](const external_programs::Failure& failure) {
        if (window) {
            window->ReportFailure(ReportOf(failure));
        }
    };
    if (const auto failure =
            external_programs::OpenInViewer(services_.shell, CurrentImagePath(), later)) {
        ReportFailure(ReportOf(*failure));
    }
}

void frmMain::cbEditImage_Click() {
    if (newImageName.isEmpty()) {
        return;
    }
    // Read once: after that the field is what counts for the rest of the run.
    if (imageEditor.isEmpty()) {
        imageEditor = settings().text(kEditorKey);
    }
    if (!files::FileExists(ToCorePath(imageEditor))) {
        SetImageEditor();
        // Cancelled with no editor to fall back on: there is nothing to start.
        if (!files::FileExists(ToCorePath(imageEditor))) {
            return;
        }
    }
    if (const auto failure =
            external_programs::StartEditor(services_.shell, imageEditor, CurrentImagePath())) {
        ReportFailure(ReportOf(*failure));
    }
}

void frmMain::SetImageEditor() {
    external_programs::PrepareEditorDialog(CMD);
    if (CMD.ShowOpen()) {
        imageEditor = CMD.FileName;
        StorePath(kEditorKey, imageEditor);
    }
    // "Browse Image" sets its own filter and title but no file name and no file kind: it starts
    // at the current image and lists every file again.
    CMD.ExecutablesOnly = false;
    if (!newImageName.isEmpty()) {
        CMD.FileName = CurrentImagePath();
    }
}
