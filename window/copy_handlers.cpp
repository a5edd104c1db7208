// Copying the new image into the headshot folder and the additional copy folder.
#include "file_actions/file_actions.h"
#include "files/file_system.h"
#include "files/qt_text.h"
#include "folder_picker/browse_folder.h"
#include "main_window.h"

using files::FromCorePath;
using files::ToCorePath;

void frmMain::cbCopyImage_Click() {
    CopyShownImage();
}

bool frmMain::CopyShownImage() {
    if (newImageName.isEmpty()) {
        return false;
    }
    // A photo that could not be shown may be a broken file: it replaces a good headshot only when
    // the user says so. Where no headshot is, nothing is lost, and the copy goes ahead. Whether
    // it can be shown is known only once it is decoded: a click before then waits for that.
    WaitForPair();
    const QString source = CurrentImagePath();
    const QString destination = CounterpartOf(newImageName);
    if (!newImageProblem.isEmpty() && !destination.isEmpty() &&
        files::FileExists(ToCorePath(source)) && files::FileExists(ToCorePath(destination)) &&
        !services_.dialogs.askYesNo(
            DialogOwner(), QStringLiteral("Replace Headshot"),
            QStringLiteral("Replace the headshot \"%1\" with the new photo \"%2\"?")
                .arg(destination, source),
            desktop::MessageIcon::Warning,
            QStringLiteral("The new photo may be damaged: it could not be shown (%1).")
                .arg(newImageProblem),
            desktop::DefaultAnswer::No)) {
        return false;
    }
    // Only a checked box (not a grayed one) asks for the second copy.
    const QString additional = checkAlsoCopyTo->Value() == 1 ? additionalCopyFolder : QString();
    const file_actions::CopyOutcome outcome = file_actions::CopyNewImage(
        ToCorePath(newImageFolder), ToCorePath(newImageName), ToCorePath(headshotFolder),
        ToCorePath(additional), &newImageSeen, &journal_);
    // A headshot that was replaced is shown as it now is, also when the second copy failed.
    if (!outcome.headshotCopy.empty()) {
        MarkEntries();
        const QString copy = FromCorePath(outcome.headshotCopy);
        try {
            labelImageSizeExisting->setText(
                SizeText(ShowPictureIn(*picExisting, copy, *checkNoResizeLeft)));
        } catch (const std::exception& failure) {
            if (outcome.failure) {
                ReportFailure(ReportOf(*outcome.failure));
            }
            ReportFailure(ReportOf(QStringLiteral("Could not show \"%1\"").arg(copy), failure));
            return true;
        }
    }
    if (outcome.failure) {
        // The photo may have gone meanwhile: it is then shown no more, and offered no more.
        ShowPairAsOnDisk();
        ReportFailure(ReportOf(*outcome.failure));
        // A photo changed since it was shown is shown as it now is, so that the next click
        // (and its question, if it is damaged) is about what would be copied.
        if (outcome.failure->error.code() == files::FileError::ChangedSinceSeen) {
            LoadImage(source);
        }
        return !outcome.headshotCopy.empty();
    }
    FileListImages->setFocus();
    return true;
}

void frmMain::checkAlsoCopyTo_Click() {
    if (checkAlsoCopyTo->Value() != 1) {
        return;
    }
    if (!files::FolderExists(ToCorePath(additionalCopyFolder))) {
        setAdditionalCopyFolder();
    }
    // Still no folder: the picker was cancelled (or the chosen folder went at once).
    if (!files::FolderExists(ToCorePath(additionalCopyFolder))) {
        // Runs this handling once more, which stops at once for an unchecked box.
        checkAlsoCopyTo->setValue(0);
        return;
    }
    StorePath("AdditionalCopyFolder", additionalCopyFolder);
}

void frmMain::setAdditionalCopyFolder() {
    const QString chosen = PickFolder(services_.dialogs, nullptr,
                                      QStringLiteral("Also copy images to following folder"));
    // A cancel changes nothing: the folder chosen before stays.
    if (chosen.isEmpty()) {
        return;
    }
    additionalCopyFolder = chosen;
    textCopyFolder->setText(files::ForDisplay(additionalCopyFolder));
}

void frmMain::textCopyFolder_Click() {
    setAdditionalCopyFolder();
}
