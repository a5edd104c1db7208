// Copying the new image into the headshot folder and the additional copy folder.
#include "file_actions/file_actions.h"
#include "files/file_system.h"
#include "files/qt_text.h"
#include "folder_picker/browse_folder.h"
#include "main_window.h"
#include "settings/ini_file.h"

using files::FromUtf8;
using files::ToUtf8;

void frmMain::cbCopyImage_Click() {
    if (newImageName.isEmpty()) {
        return;
    }
    // A photo that could not be shown may be a broken file: it replaces a good headshot only when
    // the user says so. Where no headshot is, nothing is lost, and the copy goes ahead.
    const QString source = CurrentImagePath();
    const QString destination = files::JoinPath(headshotFolder, newImageName);
    if (!newImageProblem.isEmpty() && !headshotFolder.isEmpty() &&
        files::FileExists(ToUtf8(source)) && files::FileExists(ToUtf8(destination)) &&
        !services_.dialogs.askYesNo(
            this, QStringLiteral("Replace Headshot"),
            QStringLiteral("The new photo \"%1\" may be damaged: it could not be shown (%2).\n\n"
                           "Replace the headshot \"%3\" with it?")
                .arg(source, newImageProblem, destination),
            desktop::MessageIcon::Warning, desktop::DefaultAnswer::No)) {
        return;
    }
    // Only a checked box (not a grayed one) asks for the second copy.
    const QString additional = checkAlsoCopyTo->Value() == 1 ? additionalCopyFolder : QString();
    const file_actions::CopyOutcome outcome = file_actions::CopyNewImage(
        ToUtf8(newImageFolder), ToUtf8(newImageName), ToUtf8(headshotFolder), ToUtf8(additional));
    if (outcome.failure) {
        ReportFailure(FromUtf8(outcome.failure->what), outcome.failure->error);
        return;
    }
    const QString copy = FromUtf8(outcome.headshotCopy);
    try {
        ShowPictureIn(*picExisting, copy, *checkNoResizeLeft);
    } catch (const std::exception& failure) {
        ReportFailure(QStringLiteral("Could not show \"%1\"").arg(copy), failure);
        return;
    }
    FileListImages->setFocus();
}

void frmMain::checkAlsoCopyTo_Click() {
    if (checkAlsoCopyTo->Value() != 1) {
        return;
    }
    if (!files::FolderExists(ToUtf8(additionalCopyFolder))) {
        setAdditionalCopyFolder();
    }
    if (additionalCopyFolder.isEmpty()) {
        // Runs this handling once more, which stops at once for an unchecked box.
        checkAlsoCopyTo->setValue(0);
        return;
    }
    settings::WriteIniValue("Main", "AdditionalCopyFolder", ToUtf8(additionalCopyFolder),
                            ToUtf8(settingsFile()));
}

void frmMain::setAdditionalCopyFolder() {
    additionalCopyFolder = PickFolder(services_.dialogs, nullptr,
                                      QStringLiteral("Also copy images to following folder"));
    textCopyFolder->setText(additionalCopyFolder);
}

void frmMain::textCopyFolder_Click() {
    setAdditionalCopyFolder();
}
