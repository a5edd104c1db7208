// The dialogs a person answers, answered from a script: each expected dialog is queued with its
// answer, in order. A dialog that comes unexpected, or differs from the one expected, fails the
// test; so does an expectation left unmet when the script is verified.
#pragma once

#include <QString>
#include <QWidget>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "desktop/dialogs.h"

namespace testing_support {

class ScriptedDialogs : public desktop::Dialogs {
public:
    void expectPickFolder(const QString& prompt, const QString& answer);
    // The file-open dialog titled `title`; nothing as the answer is a cancel.
    void expectOpenFile(const QString& title, const std::optional<QString>& answer);
    // A Yes/No question, answered Yes when `yes`; the button it must offer as the default too.
    void expectQuestion(const QString& title, const QString& text, bool yes,
                        desktop::DefaultAnswer defaultAnswer = desktop::DefaultAnswer::Yes);
    // An error message whose text contains every one of the parts.
    void expectError(const QStringList& parts);
    // An information message whose text contains every one of the parts.
    void expectInformation(const QStringList& parts);

    // Fails the test for every expectation still queued, then forgets them.
    void verify();

    // What the file-open dialogs were asked, in order.
    std::vector<desktop::FileOpenRequest> openRequests;
    // The owners the folder pickers were given.
    std::vector<QWidget*> pickerOwners;
    // Every error text shown, and the icon and the detail of every question asked.
    QStringList errors;
    std::vector<desktop::MessageIcon> questionIcons;
    QStringList questionDetails;
    // The titles of the work run with a progress dialog, and when set, the number of progress
    // reports after which the person presses Cancel.
    QStringList progressTitles;
    std::optional<std::size_t> cancelAfterReports;
    // Runs while the work is under way, as a person's hand would (the close box, say).
    std::function<void()> duringProgress;

    QString pickFolder(QWidget* owner, const QString& prompt) override;
    std::optional<QString> openFile(QWidget* owner,
                                    const desktop::FileOpenRequest& request) override;
    bool askYesNo(QWidget* owner, const QString& title, const QString& text,
                  desktop::MessageIcon icon, const QString& detail,
                  desktop::DefaultAnswer defaultAnswer) override;
    void showError(QWidget* owner, const QString& title, const QString& text) override;
    void showInformation(QWidget* owner, const QString& title, const QString& text) override;
    // Records the title and runs duringProgress; the work's reports are counted (on its
    // thread), and Cancel is pressed as cancelAfterReports says.
    std::unique_ptr<desktop::Progress> showProgress(QWidget* owner, const QString& title) override;

private:
    enum class Kind { PickFolder, OpenFile, Question, Error, Information };
    struct Expected {
        Kind kind;
        QString title;  // the prompt, title or (for errors) nothing
        QString text;   // the question's text
        QStringList parts;
        std::optional<QString> answer;
        bool yes = false;
        desktop::DefaultAnswer defaultAnswer = desktop::DefaultAnswer::Yes;
    };
    // The next expectation if it is of this kind; otherwise fails the test and returns nothing.
    std::optional<Expected> next(Kind kind, const QString& shown);
    // A message's text against the parts it must contain.
    void expectParts(const char* kind, const QString& text, const QStringList& parts);

    std::deque<Expected> script_;
};

}  // namespace testing_support
