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

void frmMain::CopyShownImage(std::function<void(bool)> then) {
    const auto told = [&then](bool copied) {
        if (then) {
            then(copied);
        }
    };
    if (newImageName.isEmpty() || busy_) {
        told(false);
        return;
    }
    // A photo that could not be shown may be a broken file: it replaces a good headshot only when
    // the user says so. Whether it can be shown, and which file it is, is known once it is
    // decoded and looked at: a click before then is done then.
    const QString shownPath = CurrentImagePath();
    if (pair_.newPath != shownPath) {
        LoadImage(shownPath);  // the fields name a photo not shown yet
    }
    if (pair_.pending || !pair_.looked) {
        copyWhenKnown_ = [this, then = std::move(then)]() mutable {
            CopyShownImage(std::move(then));
        };
        return;
    }
    const QString source = CurrentImagePath();
    // Where no headshot is, nothing is lost, and the copy goes ahead; nor is a photo gone when
    // it was looked at asked about: the copy tells that it is gone.
    const bool photoThere = newImageSeen != files::FileIdentity{};
    if (!newImageProblem.isEmpty() && !pair_.counterpart.isEmpty() && photoThere &&
        !services_.dialogs.askYesNo(
            DialogOwner(), QStringLiteral("Replace Headshot"),
            QStringLiteral("Replace the headshot \"%1\" with the new photo \"%2\"?")
                .arg(pair_.counterpart, source),
            desktop::MessageIcon::Warning,
            QStringLiteral("The new photo may be damaged: it could not be shown (%1).")
                .arg(newImageProblem),
            desktop::DefaultAnswer::No)) {
        told(false);
        return;
    }
    const std::optional<files::FileIdentity> shown =
        newImageSeen == files::FileIdentity{} ? std::nullopt
                                              : std::optional<files::FileIdentity>(newImageSeen);
    const std::uint64_t generation = pair_.generation;
    BeginAction(QStringLiteral("Copying image"));
    // Only a checked box (not a grayed one) asks for the second copy.
    session().copy(files::ToCorePath(source), shown, checkAlsoCopyTo->Value() == 1,
                   [this, source, generation,
                    then = std::move(then)](const file_actions::CopyOutcome& outcome) {
                       EndAction();
                       CopyDone(source, generation, outcome, then);
                   });
}

void frmMain::CopyDone(const QString& source, std::uint64_t generation,
                       const file_actions::CopyOutcome& outcome,
                       const std::function<void(bool)>& then) {
    const bool copied = !outcome.headshotCopy.empty();
    const bool stillShown = generation == pair_.generation && source == CurrentImagePath();
    // A headshot that was replaced is shown as it now is, also when the second copy failed.
    if (copied) {
        MarkEntries();
        if (stillShown) {
            // A copy that cannot be shown says so, as the photo it was made from was shown.
            pictures().forget(files::FromCorePath(outcome.headshotCopy));
            LoadImage(source, PairFailures::HeadshotAlsoToldAlone);
        }
    }
    if (outcome.failure) {
        // The photo may have gone meanwhile: it is then shown no more, and offered no more.
        ShowPairAsOnDisk();
        ReportFailure(ReportOf(*outcome.failure));
        // A photo changed since it was shown is shown as it now is, so that the next click
        // (and its question, if it is damaged) is about what would be copied.
        if (outcome.failure->error.code() == files::FileError::ChangedSinceSeen && stillShown) {
            pictures().forget(source);
            LoadImage(source);
        }
    } else {
        FileListImages->setFocus();
    }
    if (then) {
        then(copied);
    }
}

void frmMain::checkAlsoCopyTo_Click() {
    if (checkAlsoCopyTo->Value() != 1) {
        return;
    }
    // Looked at on a worker: the folder may be on a share.
    session().foldersExist({files::ToCorePath(additionalCopyFolder)}, [this](const auto& there) {
        if (checkAlsoCopyTo->Value() != 1) {
            return;  // unchecked meanwhile
        }
        if (!there.front()) {
            const QString before = additionalCopyFolder;
            setAdditionalCopyFolder();
            // Still no folder: the picker was cancelled.
            if (additionalCopyFolder == before) {
                // Runs this handling once more, which stops at once for an unchecked box.
                checkAlsoCopyTo->setValue(0);
                return;
            }
        }
        StorePath("AdditionalCopyFolder", additionalCopyFolder);
    });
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
