#include "browse_folder.h"

#include "desktop/dialogs.h"

QString PickFolder(desktop::Dialogs& dialogs, QWidget* owner, const QString& prompt) {
    QString folder = dialogs.pickFolder(owner, prompt);
    // A path ends at its first NUL, as the desktop's own folder dialogs hand it back.
    const qsizetype nul = folder.indexOf(QChar(u'\0'));
    if (nul >= 0) {
        folder.truncate(nul);
    }
    return folder;
}
