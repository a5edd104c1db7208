// Asking the user for a folder.
#pragma once

#include <QString>

class QWidget;

namespace desktop {
class Dialogs;
}

// Shows the folder-browse dialog with the prompt as its title; only folders can be chosen, and
// the whole file system can be browsed. Returns the chosen folder's full path, or empty text
// when the user cancels or the dialog fails (the caller cannot tell the two apart).
QString PickFolder(desktop::Dialogs& dialogs, QWidget* owner, const QString& prompt);
