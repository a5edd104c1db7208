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

// Why what is there cannot be handed to a viewer, in the desktop's own words.
QString NotAFileReason(const files::PathLook& look) {
    switch (look.kind) {
        case files::PathKind::Missing:
            return QStringLiteral("No such file or directory");
        case files::PathKind::Folder:
            return QStringLiteral("Not a file");
        default:
            return files::FromUtf8(files::WhyNotOpenable(look));
    }
}

}  // namespace

void frmMain::cbOpenImage_Click() {
    if (newImageName.isEmpty()) {
        return;
    }
    // The desktop may report success for a file that is not there, so the photo is looked at
    // first; on a worker, as it may be on a share.
    const QString image = CurrentImagePath();
    session().lookAtPath(ToCorePath(image), [this, image](const files::PathLook& look) {
        if (look.kind != files::PathKind::File) {
            ReportFailure(ReportOf(external_programs::ViewerFailure(image, NotAFileReason(look))));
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
        if (const auto failure = external_programs::OpenInViewer(services_.shell, image, later)) {
            ReportFailure(ReportOf(*failure));
        }
    });
}

void frmMain::cbEditImage_Click() {
    if (newImageName.isEmpty()) {
        return;
    }
    // Read once: after that the field is what counts for the rest of the run.
    if (imageEditor.isEmpty()) {
        imageEditor = settings().text(kEditorKey);
    }
    const QString image = CurrentImagePath();
    session().lookAtPath(ToCorePath(imageEditor), [this, image](const files::PathLook& look) {
        // An editor that is gone is chosen anew; cancelled, there is nothing to start.
        if (look.kind != files::PathKind::File && !SetImageEditor()) {
            return;
        }
        if (const auto failure =
                external_programs::StartEditor(services_.shell, imageEditor, image)) {
            ReportFailure(ReportOf(*failure));
        }
    });
}

bool frmMain::SetImageEditor() {
    external_programs::PrepareEditorDialog(CMD);
    const bool chosen = CMD.ShowOpen();
    if (chosen) {
        imageEditor = CMD.FileName;
        StorePath(kEditorKey, imageEditor);
    }
    // "Browse Image" sets its own filter and title but no file name and no file kind: it starts
    // at the current image and lists every file again.
    CMD.ExecutablesOnly = false;
    if (!newImageName.isEmpty()) {
        CMD.FileName = CurrentImagePath();
    }
    return chosen;
}
