/*
 * Answers dialogs from a queue that the test fills beforehand. The expect functions append entries
 * to script_; each dialog shown takes the front entry through next(), compares what it was shown
 * with what was expected, and returns the scripted answer. Mismatches are reported as non-fatal
 * GoogleTest failures, so the code under test goes on with a usable answer. A test has to call
 * verify() at its end, since entries left in the queue are reported nowhere else.
 */
#include "scripted_dialogs.h"

#include <gtest/gtest.h>

#include <atomic>

namespace testing_support {
namespace {

const char* NameOf(int kind) {
    // Indexed by the numeric value of Kind, with no range check, so the names must stay in the
    // order of that enum and grow with it.
    static const char* const names[] = {"folder picker", "file-open dialog", "question",
                                        "error message", "information message"};
    return names[kind];
}

}  // namespace

void ScriptedDialogs::expectPickFolder(const QString& prompt, const QString& answer) {
    script_.push_back({Kind::PickFolder, prompt, {}, {}, answer});
}

void ScriptedDialogs::expectOpenFile(const QString& title, const std::optional<QString>& answer) {
    script_.push_back({Kind::OpenFile, title, {}, {}, answer});
}

void ScriptedDialogs::expectQuestion(const QString& title, const QString& text, bool yes,
                                     desktop::DefaultAnswer defaultAnswer) {
    script_.push_back({Kind::Question, title, text, {}, std::nullopt, yes, defaultAnswer});
}

void ScriptedDialogs::expectError(const QStringList& parts) {
    script_.push_back({Kind::Error, {}, {}, parts, std::nullopt});
}

void ScriptedDialogs::expectInformation(const QStringList& parts) {
    script_.push_back({Kind::Information, {}, {}, parts, std::nullopt});
}

void ScriptedDialogs::verify() {
    for (const Expected& expected : script_) {
        ADD_FAILURE() << "expected " << NameOf(static_cast<int>(expected.kind)) << " \""
                      << expected.title.toStdString() << expected.parts.join(u' ').toStdString()
                      << "\" never came";
    }
    // Emptied so that a second verify() does not report the same entries again, and so that the
    // script can be filled anew.
    script_.clear();
}

// With an empty script there is nothing to take; otherwise the front entry is used up even when
// its kind is wrong. If an error comes where a question was expected, the question is gone, and a
// question asked later meets the entry after it.
std::optional<ScriptedDialogs::Expected> ScriptedDialogs::next(Kind kind, const QString& shown) {
    if (script_.empty()) {
        ADD_FAILURE() << "unexpected " << NameOf(static_cast<int>(kind)) << ": \""
                      << shown.toStdString() << "\"";
        return std::nullopt;
    }
    Expected expected = script_.front();
    script_.pop_front();
    if (expected.kind != kind) {
        ADD_FAILURE() << "expected " << NameOf(static_cast<int>(expected.kind)) << ", got "
                      << NameOf(static_cast<int>(kind)) << ": \"" << shown.toStdString() << "\"";
        return std::nullopt;
    }
    return expected;
}

QString ScriptedDialogs::pickFolder(QWidget* owner, const QString& prompt) {
    // Recorded before the script is consulted, so that an unexpected picker leaves its owner here
    // too.
    pickerOwners.push_back(owner);
    const auto expected = next(Kind::PickFolder, prompt);
    if (!expected) {
        return {};
    }
    // A wrong prompt fails the test but the scripted folder is still returned; only a missing
    // entry or one of the wrong kind gives the empty string.
    EXPECT_EQ(expected->title.toStdString(), prompt.toStdString());
    return expected->answer.value_or(QString());
}

std::optional<QString> ScriptedDialogs::openFile(QWidget*,
                                                 const desktop::FileOpenRequest& request) {
    openRequests.push_back(request);
    const auto expected = next(Kind::OpenFile, request.title);
    if (!expected) {
        return std::nullopt;
    }
    EXPECT_EQ(expected->title.toStdString(), request.title.toStdString());
    return expected->answer;
}

bool ScriptedDialogs::askYesNo(QWidget*, const QString& title, const QString& text,
                               desktop::MessageIcon icon, const QString& detail,
                               desktop::DefaultAnswer defaultAnswer) {
    questionIcons.push_back(icon);
    questionDetails << detail;
    const auto expected = next(Kind::Question, title + QStringLiteral(": ") + text);
    if (!expected) {
        return false;
    }
    EXPECT_EQ(expected->title.toStdString(), title.toStdString());
    EXPECT_EQ(expected->text.toStdString(), text.toStdString());
    // Compared as two booleans, so that a failure prints true or false, as the message below
    // explains.
    EXPECT_EQ(expected->defaultAnswer == desktop::DefaultAnswer::Yes,
              defaultAnswer == desktop::DefaultAnswer::Yes)
        << "the default button of \"" << title.toStdString() << "\" (true: Yes)";
    return expected->yes;
}

void ScriptedDialogs::expectParts(const char* kind, const QString& text, const QStringList& parts) {
    for (const QString& part : parts) {
        EXPECT_TRUE(text.contains(part)) << kind << " \"" << text.toStdString()
                                         << "\" does not mention \"" << part.toStdString() << "\"";
    }
}

void ScriptedDialogs::showError(QWidget*, const QString&, const QString& text) {
    errors << text;
    if (const auto expected = next(Kind::Error, text)) {
        expectParts("error", text, expected->parts);
    }
}

void ScriptedDialogs::showInformation(QWidget*, const QString&, const QString& text) {
    if (const auto expected = next(Kind::Information, text)) {
        expectParts("information", text, expected->parts);
    }
}

namespace {

// Counts the reports and turns the answer to false once the allowed number is passed; without a
// limit it stays true.
class ScriptedProgress final : public desktop::Progress {
public:
    explicit ScriptedProgress(std::optional<std::size_t> cancelAfter) : cancelAfter_(cancelAfter) {}
    bool report(std::size_t, std::size_t) override {
        // The increment and the read are one atomic step, so each report gets its own number. With
        // a limit of 2, reports 1 and 2 return true and the third returns false.
        const std::size_t reports = ++reports_;
        return !cancelAfter_ || reports <= *cancelAfter_;
    }

private:
    std::optional<std::size_t> cancelAfter_;
    std::atomic<std::size_t> reports_{0};
};

}  // namespace

std::unique_ptr<desktop::Progress> ScriptedDialogs::showProgress(QWidget*, const QString& title) {
    progressTitles << title;
    // The limit is copied here, before duringProgress runs, so a change that duringProgress makes
    // to cancelAfterReports affects only later progress dialogs.
    auto progress = std::make_unique<ScriptedProgress>(cancelAfterReports);
    if (duringProgress) {
        duringProgress();
    }
    return progress;
}

}  // namespace testing_support
