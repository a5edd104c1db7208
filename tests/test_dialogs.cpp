// What the dialogs hand back and are given: the folder picker's answer, and the file types of the
// file-open dialog in the form Qt's dialog takes.
#include <gtest/gtest.h>

#include <QString>

#include "desktop/dialogs.h"
#include "folder_picker/browse_folder.h"
#include "tests/support/qt_printers.h"
#include "tests/support/scripted_dialogs.h"

namespace {

// A literal with the NULs in it.
template <qsizetype N>
QString WithNuls(const char16_t (&literal)[N]) {
    return QString(reinterpret_cast<const QChar*>(literal), N - 1);
}

// The desktop's folder dialogs fill a buffer: the path ends at the first NUL, whatever follows.
struct Picked {
    const char* name;
    QString answer;
    QString folder;
};

void PrintTo(const Picked& c, std::ostream* out) {
    *out << c.name;
}

class PickedFolder : public ::testing::TestWithParam<Picked> {};

TEST_P(PickedFolder, EndsAtTheFirstNul) {
    testing_support::ScriptedDialogs dialogs;
    const QString prompt = QStringLiteral("Set folder for existing headshots:");
    dialogs.expectPickFolder(prompt, GetParam().answer);
    EXPECT_EQ(PickFolder(dialogs, nullptr, prompt), GetParam().folder);
    dialogs.verify();
}

INSTANTIATE_TEST_SUITE_P(
    Answers, PickedFolder,
    ::testing::Values(Picked{"Folder", "/photos/heads", "/photos/heads"},
                      Picked{"Cancelled", "", ""},
                      Picked{"NulsAfterTheFolder", WithNuls(u"/photos/heads\0\0\0"),
                             "/photos/heads"},
                      Picked{"TextAfterTheFirstNul", WithNuls(u"/photos\0/heads"), "/photos"},
                      Picked{"OnlyNuls", WithNuls(u"\0\0"), ""},
                      // Blanks are part of a folder's name, at either end too.
                      Picked{"BlanksAroundTheName", " /photos/heads ", " /photos/heads "}),
    [](const auto& info) { return std::string(info.param.name); });

// Pairs of a description and its patterns, separated by "|", become Qt's name filters.
struct Filter {
    const char* name;
    const char* given;
    const char* expected;
};

void PrintTo(const Filter& c, std::ostream* out) {
    *out << c.name << " (\"" << c.given << "\")";
}

class NameFilters : public ::testing::TestWithParam<Filter> {};

TEST_P(NameFilters, AreWhatQtsDialogTakes) {
    EXPECT_EQ(desktop::ToQtNameFilters(QString::fromUtf8(GetParam().given)),
              QString::fromUtf8(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(
    Filters, NameFilters,
    ::testing::Values(
        Filter{"ImagesAndAllFiles", "Images (*.jpg)|*.jpg|All Files (*.*)|*.*",
               "Images (*.jpg);;All Files (*.*)"},
        Filter{"DescriptionGetsItsPattern", "Applications|*.exe", "Applications (*.exe)"},
        Filter{"EveryFile", "Applications|*", "Applications (*)"},
        Filter{"SeveralPatterns", "Photos|*.jpg;*.jpeg|Raw|*.cr2",
               "Photos (*.jpg *.jpeg);;Raw (*.cr2)"},
        Filter{"DescriptionWithoutPatternsIsLeftOut", "Images|*.jpg|Other", "Images (*.jpg)"},
        Filter{"None", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
