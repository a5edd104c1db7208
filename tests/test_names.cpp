// Names as a person has them: letter case, and names the settings file's code page cannot spell.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "files/counterpart.h"
#include "files/file_system.h"
#include "files/letter_case.h"
#include "files/narrow_text.h"
#include "files/paths.h"
#include "tests/support/temp_folder.h"

namespace {

using testing_support::TempFolder;

struct FoldCase {
    const char* name;
    const char* first;
    const char* second;
    bool same;  // one name, letter case aside
};

void PrintTo(const FoldCase& c, std::ostream* out) {
    *out << c.name;
}

class LetterCase : public ::testing::TestWithParam<FoldCase> {};

TEST_P(LetterCase, NamesAreOneExactlyWhenTheyDifferInLetterCaseOnly) {
    const FoldCase& c = GetParam();
    std::filesystem::path first;
    std::filesystem::path second;
    try {
        first = testing_support::Utf8Path(c.first);
        second = testing_support::Utf8Path(c.second);
    } catch (const std::exception&) {
        GTEST_SKIP()
            << "a Windows name is UTF-16: only a POSIX name holds bytes that are not UTF-8";
    }
    EXPECT_EQ(files::FoldCase(first).native() == files::FoldCase(second).native(), c.same)
        << c.first << " folds to " << files::Utf8Of(files::FoldCase(first)) << ", " << c.second
        << " to " << files::Utf8Of(files::FoldCase(second));
}

INSTANTIATE_TEST_SUITE_P(
    Table, LetterCase,
    ::testing::Values(
        FoldCase{"Ascii", "Adams.jpg", "adams.JPG", true},
        FoldCase{"AsciiOtherLetters", "Adams.jpg", "Adam.jpg", false},
        FoldCase{"Polish", "\xC5\x81\xC3\x93\x44\xC5\xB9.jpg", "\xC5\x82\xC3\xB3\x64\xC5\xBA.jpg",
                 true},
        FoldCase{"Greek", "\xCE\xA3\xCE\x91\xCE\xA3", "\xCF\x83\xCE\xB1\xCF\x82", true},
        FoldCase{"Cyrillic", "\xD0\x9E\xD0\xBB\xD1\x8F", "\xD0\xBE\xD0\x9B\xD0\xAF", true},
        FoldCase{"FullWidth", "\xEF\xBC\xA1", "\xEF\xBD\x81", true},
        FoldCase{"Deseret", "\xF0\x90\x90\x80", "\xF0\x90\x90\xA8", true},
        // One code point for one, as Windows' file systems compare: no "SS" for "ß".
        FoldCase{"SharpSIsNotTwoLetters",
                 "Stra\xC3\x9F"
                 "e",
                 "STRASSE", false},
        FoldCase{"AccentsStayApart", "Lodz", "\xC5\x81\xC3\xB3\x64\xC5\xBA", false},
        FoldCase{"KanjiHasNoCase", "\xE6\x97\xA5\xE6\x9C\xAC", "\xE6\x97\xA5\xE6\x9C\xAC", true},
        // A byte that is not UTF-8 stays what it is, apart from every letter.
        FoldCase{"NotUtf8", "caf\xE9", "CAF\xE9", true},
        FoldCase{"NotUtf8ApartFromText", "caf\xE9", "caf\xC3\xA9", false}),
    [](const auto& info) { return std::string(info.param.name); });

// The pair rule on real folders: what the headshot folder holds, the new photo's name, and the
// headshot it pairs with.
struct PairCase {
    const char* name;
    std::vector<const char*> headshots;  // files; a name ending in '/' is a folder
    const char* photo;
    const char* pairedWith;  // nullptr: none
};

void PrintTo(const PairCase& c, std::ostream* out) {
    *out << c.name;
}

class PairRule : public ::testing::TestWithParam<PairCase> {
protected:
    TempFolder temp;
};

TEST_P(PairRule, PairsThePhotoWithItsOneHeadshotLetterCaseAside) {
    const PairCase& c = GetParam();
    const std::filesystem::path heads = temp.folder("heads");
    for (const std::string name : c.headshots) {
        if (name.ends_with('/')) {
            temp.folder("heads/" + name.substr(0, name.size() - 1));
        } else {
            testing_support::WriteBytes(files::JoinPath(heads, testing_support::Utf8Path(name)),
                                        name);
        }
    }
    if (temp.list("heads").size() != c.headshots.size()) {
        GTEST_SKIP() << "this file system keeps no two names apart that differ in letter case "
                        "only, as Windows' do not";
    }
    const std::filesystem::path photo = testing_support::Utf8Path(c.photo);
    const std::optional<files::Counterpart> found = files::FindCounterpart(heads, photo);
    const std::optional<files::Counterpart> listed =
        files::FolderNames::Read(heads).CounterpartOf(photo);
    if (c.pairedWith == nullptr) {
        EXPECT_FALSE(found) << "paired with " << files::Utf8Of(found->name);
        EXPECT_FALSE(listed) << "paired with " << files::Utf8Of(listed->name)
                             << " in the folder's list";
        return;
    }
    ASSERT_TRUE(found) << "no headshot found";
    EXPECT_EQ(files::Utf8Of(found->name), c.pairedWith);
    EXPECT_EQ(found->otherCase, c.pairedWith != std::string(c.photo));
    ASSERT_TRUE(listed) << "no headshot in the folder's list";
    EXPECT_EQ(listed->name, found->name);
    EXPECT_EQ(listed->otherCase, found->otherCase);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PairRule,
    ::testing::Values(PairCase{"SameName", {"adams.jpg", "berg.jpg"}, "adams.jpg", "adams.jpg"},
                      PairCase{"OtherCase", {"adams.jpg", "berg.jpg"}, "Adams.jpg", "adams.jpg"},
                      PairCase{"OtherCaseBeyondAscii",
                               {"\xC5\x82\xC3\xB3\x64\xC5\xBA.jpg"},
                               "\xC5\x81\xC3\x93\x44\xC5\xB9.jpg",
                               "\xC5\x82\xC3\xB3\x64\xC5\xBA.jpg"},
                      PairCase{"ExactWins", {"adams.jpg", "Adams.jpg"}, "Adams.jpg", "Adams.jpg"},
                      PairCase{
                          "TwoOtherCasesNone", {"adams.jpg", "ADAMS.jpg"}, "Adams.jpg", nullptr},
                      PairCase{"NoHeadshot", {"berg.jpg"}, "adams.jpg", nullptr},
                      PairCase{"AFolderIsNoHeadshot", {"adams.jpg/"}, "Adams.jpg", nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// Settings.ini keeps paths in the system's narrow text: the ANSI code page on Windows, UTF-8
// elsewhere. A path it cannot spell is kept in its short form, plain ASCII, or not at all; never
// best-fit, which may be the name of another folder.
struct NarrowCase {
    const char* name;
    const char* folder;  // in UTF-8, where it has a spelling in it (kNoText has none)
    bool spelt;          // the narrow text spells it as it is
};

void PrintTo(const NarrowCase& c, std::ostream* out) {
    *out << c.name;
}

class NarrowPaths : public ::testing::TestWithParam<NarrowCase> {
protected:
    TempFolder temp;
};

#ifdef _WIN32
constexpr bool kNarrowIsUtf8 = false;
// A Windows name may hold a lone surrogate; a POSIX name, bytes that are not UTF-8.
constexpr const char* kNoText = "caf\xED\xB3\xA9";
#else
constexpr bool kNarrowIsUtf8 = true;
constexpr const char* kNoText = "caf\xE9";
#endif

TEST_P(NarrowPaths, AreKeptSoThatTheyNameThatVeryFolder) {
    const NarrowCase& c = GetParam();
    std::string folder;
    try {
        folder = files::Utf8Of(temp.folder(c.folder));
    } catch (const std::exception& failure) {
        GTEST_SKIP() << "this file system takes no such name: " << failure.what();
    }
    // Best-fit's own spelling of the name beside it, as an old Settings.ini may name it.
    const std::string bestFit = files::NarrowToUtf8(files::Utf8ToNarrow(folder));
    if (bestFit != folder && files::NarrowSpells(bestFit)) {
        try {
            temp.folder(files::Utf8Of(
                files::SplitAtLastSeparator(testing_support::Utf8Path(bestFit)).name));
        } catch (const std::exception&) {
        }
    }
    const std::optional<std::string> stored =
        files::NarrowPathOf(testing_support::Utf8Path(folder));
    ASSERT_TRUE(stored) << "not kept at all";
    EXPECT_TRUE(files::NarrowSpells(*stored)) << *stored;
    if (c.spelt || kNarrowIsUtf8) {
        EXPECT_EQ(*stored, folder);
    } else {
        EXPECT_TRUE(std::all_of(stored->begin(), stored->end(),
                                [](char byte) { return static_cast<unsigned char>(byte) < 0x80; }))
            << "not plain ASCII: " << *stored;
        EXPECT_NE(*stored, bestFit);
        EXPECT_TRUE(
            files::SameFile(testing_support::Utf8Path(*stored), testing_support::Utf8Path(folder)));
    }
    EXPECT_EQ(files::Utf8Of(files::PathFromNarrow(*stored)), folder);
}

TEST_F(NarrowPaths, APathWithNoShortFormToStandInIsNotKept) {
    // Gone, so that there is no short form to look up.
    const std::filesystem::path gone =
        files::JoinPath(temp.path(), testing_support::Utf8Path("\xE6\x97\xA5\xE6\x9C\xAC"));
    if (kNarrowIsUtf8) {
        EXPECT_EQ(files::NarrowPathOf(gone), files::Utf8Of(gone)) << "UTF-8 spells every name";
    } else {
        EXPECT_EQ(files::NarrowPathOf(gone), std::nullopt);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, NarrowPaths,
                         ::testing::Values(NarrowCase{"Ascii", "Kopie Lodz", true},
                                           // In Windows-1252, which wine's ANSI code page is.
                                           NarrowCase{"InTheCodePage",
                                                      "Kopie L\xC3\xB3"
                                                      "dz",
                                                      true},
                                           NarrowCase{"Polish",
                                                      "Kopie \xC5\x81\xC3\xB3\x64\xC5\xBA", false},
                                           NarrowCase{"Kanji", "\xE6\x97\xA5\xE6\x9C\xAC", false},
                                           NarrowCase{"NoText", kNoText, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
