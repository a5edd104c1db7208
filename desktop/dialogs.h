// The modal things a person answers: picking a folder, the file-open dialog, Yes/No questions
// and error messages. The program uses QtDialogs; the tests answer them from a script.
#pragma once

#include <QString>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace desktop {

enum class MessageIcon { Question, Warning };
// The button that Enter presses: No where going ahead could lose something.
enum class DefaultAnswer { Yes, No };

struct FileOpenRequest {
    QString title;
    QString fileName;  // where the dialog starts: a folder and, if any, a file name to fill in
    // Pairs of a description and a pattern, all separated by "|": "Images (*.jpg)|*.jpg".
    QString filter;
    bool executablesOnly = false;  // list only files that can be run, whatever their name
};

// What a person sees of work that runs elsewhere while the window waits for it: how far it has
// come, and a Cancel button. It goes when it is destroyed.
class Progress {
public:
    virtual ~Progress() = default;
    // Told by the work, on its own thread, before each step: `done` of `total` are done. False
    // once the person has cancelled: the work stops there.
    virtual bool report(std::size_t done, std::size_t total) = 0;
};

class Dialogs {
public:
    virtual ~Dialogs() = default;

    // The chosen folder's full path, or empty text when the person cancels.
    virtual QString pickFolder(QWidget* owner, const QString& prompt) = 0;
    // The chosen file's full path, or nothing when the person cancels.
    virtual std::optional<QString> openFile(QWidget* owner, const FileOpenRequest& request) = 0;
    // Yes and No; true only for Yes. The detail, when not empty, is a second paragraph under the
    // question (how many files, and what becomes of them).
    virtual bool askYesNo(QWidget* owner, const QString& title, const QString& text,
                          MessageIcon icon, const QString& detail, DefaultAnswer defaultAnswer) = 0;
    virtual void showError(QWidget* owner, const QString& title, const QString& text) = 0;
    // A message that tells and asks nothing, with an OK button.
    virtual void showInformation(QWidget* owner, const QString& title, const QString& text) = 0;
    // Shows the progress of work titled `title` that runs elsewhere, and returns at once.
    // Meanwhile the owner's controls take no input and, when the work takes more than a moment,
    // a dialog shows how far it has come, with a Cancel button.
    virtual std::unique_ptr<Progress> showProgress(QWidget* owner, const QString& title) = 0;
};

// Qt's dialogs: for folders and files Windows' own on Windows, Qt's own elsewhere (so that they
// look and behave alike on every Linux desktop). Text that stands for a name that is not text
// (files::ForDisplay) is shown with U+FFFD.
class QtDialogs : public Dialogs {
public:
    QString pickFolder(QWidget* owner, const QString& prompt) override;
    std::optional<QString> openFile(QWidget* owner, const FileOpenRequest& request) override;
    bool askYesNo(QWidget* owner, const QString& title, const QString& text, MessageIcon icon,
                  const QString& detail, DefaultAnswer defaultAnswer) override;
    void showError(QWidget* owner, const QString& title, const QString& text) override;
    void showInformation(QWidget* owner, const QString& title, const QString& text) override;
    std::unique_ptr<Progress> showProgress(QWidget* owner, const QString& title) override;
};

// The window's file-open dialog: its settings and its file name carry over from one use to the
// next, as the uses (choosing a new image, choosing the image editor) expect.
class CommonDialog {
public:
    CommonDialog(Dialogs& dialogs, QWidget* owner) : dialogs_(dialogs), owner_(owner) {}

    QString FileName;
    QString Filter;
    QString DialogTitle;
    bool CancelError = false;
    bool ExecutablesOnly = false;

    // Shows the dialog, starting from FileName. True when a file was chosen: FileName then holds
    // its full path. False when the person cancelled (what CancelError reports as a failure).
    bool ShowOpen();

private:
    Dialogs& dialogs_;
    QWidget* owner_;
};

// "Images (*.jpg)|*.jpg|All Files (*.*)|*.*" in the form QFileDialog takes:
// "Images (*.jpg);;All Files (*.*)".
QString ToQtNameFilters(const QString& filter);

}  // namespace desktop
