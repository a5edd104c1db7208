// Handing the new image to the default viewer or the chosen image editor.
#include "external_programs/external_programs.h"
#include "files/file_system.h"
#include "files/paths.h"
#include "files/qt_text.h"
#include "main_window.h"
#include "settings/ini_file.h"

using files::FromUtf8;
using files::ToUtf8;

namespace {

constexpr auto kSection = "Main";
constexpr auto kEditorKey = "ImageEditor";

}  // namespace

void frmMain::cbOpenImage_Click() {
    if (newImageName.isEmpty()) {
        return;
    }
    if (const auto failure = external_programs::OpenInViewer(services_.shell, CurrentImagePath())) {
        ReportFailure(failure->what, failure->reason);
    }
}

void frmMain::cbEditImage_Click() {
    if (newImageName.isEmpty()) {
        return;
    }
    // Read once: after that the field is what counts for the rest of the run.
    if (imageEditor.isEmpty()) {
        imageEditor = FromUtf8(std::get<std::string>(
            settings::ReadIniValue(kSection, kEditorKey, std::string(), ToUtf8(settingsFile()))));
    }
    if (!files::FileExists(ToUtf8(imageEditor))) {
        SetImageEditor();
        // Cancelled with no editor to fall back on: there is nothing to start.
        if (!files::FileExists(ToUtf8(imageEditor))) {
            return;
        }
    }
    if (const auto failure =
            external_programs::StartEditor(services_.shell, imageEditor, CurrentImagePath())) {
        ReportFailure(failure->what, failure->reason);
    }
}

void frmMain::SetImageEditor() {
    external_programs::PrepareEditorDialog(CMD);
    if (CMD.ShowOpen()) {
        imageEditor = CMD.FileName;
        settings::WriteIniValue(kSection, kEditorKey, ToUtf8(imageEditor), ToUtf8(settingsFile()));
    }
    // "Browse Image" sets its own filter and title but no file name and no file kind: it starts
    // at the current image and lists every file again.
    CMD.ExecutablesOnly = false;
    if (!newImageName.isEmpty()) {
        CMD.FileName = CurrentImagePath();
    }
}
