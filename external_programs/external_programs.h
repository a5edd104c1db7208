// Choosing and starting the image editor, and opening the default viewer.
#pragma once

#include <QString>
#include <functional>
#include <optional>

namespace desktop {
class CommonDialog;
class Shell;
}  // namespace desktop

namespace external_programs {

// What could not be done, naming the file or program, and why: for the window's message.
struct Failure {
    QString what;
    QString reason;
};

// Sets up the window's file-open dialog for choosing the image editor: it starts with no file
// name and offers programs only.
void PrepareEditorDialog(desktop::CommonDialog& dialog);

// Opens the image with the program the desktop associates with its type. A failure that the
// desktop reports only after it took the image (no program for it, after all) goes to
// `lateFailure`, later, on the window's thread.
// The failure of opening the image in the viewer, for `reason`.
Failure ViewerFailure(const QString& imagePath, const QString& reason);

std::optional<Failure> OpenInViewer(desktop::Shell& shell, const QString& imagePath,
                                    const std::function<void(const Failure&)>& lateFailure);

// Starts the editor with the image's path as its one argument, and does not wait for it.
std::optional<Failure> StartEditor(desktop::Shell& shell, const QString& editor,
                                   const QString& imagePath);

}  // namespace external_programs
