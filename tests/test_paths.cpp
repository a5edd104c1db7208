/*
 * Checks that joining and splitting paths is exact text work and that UTF-8 names survive the way
 * into a path and back. Two tables drive parameterised tests: one joins a folder and a name, then
 * splits the result again; the other splits ready-made paths. Table paths go through With, so the
 * same rows serve either separator. Windows builds add drive roots and UTF-16.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>

#include "files/paths.h"

namespace {

using files::JoinPath;
using files::kSeparator;
using files::SplitAtLastSeparator;

namespace fs = std::filesystem;

// The cases are written in UTF-8 with '/' for the platform's separator.
fs::path With(std::string_view text) {
    files::NameText path = files::PathFromUtf8(text).native();
    for (auto& c : path) {
        if (c == '/') {
            c = kSeparator;
        }
    }
    // Building the path from native text does not normalise it, so "root//a.jpg" keeps both
    // separators.
    return path;
}

struct PathCase {
    // Becomes the test's name suffix, so it must be unique in its table and hold only letters,
    // digits or underscores.
    const char* name;
    const char* folder;
    const char* file;
    const char* joined;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// PathCase.
void PrintTo(const PathCase& c, std::ostream* out) {
    *out << c.name;
}

// Joining is plain text: folder, one separator, name, whatever the folder ends with; splitting
// at the last separator gives the folder and the name back.
const PathCase kPathCases[] = {
    {"FolderAndName", "photos/new", "a.jpg", "photos/new/a.jpg"},
    {"FolderEndingInASeparator", "root/", "a.jpg", "root//a.jpg"},
    {"EmptyFolder", "", "a.jpg", "/a.jpg"},
    {"NameWithBlanksAndDots", "my photos", "a b.c.jpg", "my photos/a b.c.jpg"},
    {"NonAsciiName", "heads", "M\xC3\xBCller.jpg", "heads/M\xC3\xBCller.jpg"},
};

class JoinCases : public ::testing::TestWithParam<PathCase> {};

TEST_P(JoinCases, JoinWithThePlatformSeparatorAndSplitBack) {
    const PathCase& c = GetParam();
    const fs::path folder = With(c.folder);
    const fs::path joined = JoinPath(folder, files::PathFromUtf8(c.file));
    // Compare native text: path equality goes element by element and would accept "root/a.jpg" for
    // "root//a.jpg".
    EXPECT_EQ(joined.native(), With(c.joined).native());
    const auto split = SplitAtLastSeparator(joined);
    // "root//a.jpg" is cut at index 5, which leaves "root/" with its own separator.
    EXPECT_EQ(split.folder.native(), folder.native());
    EXPECT_EQ(files::Utf8Of(split.name), c.file);
}

INSTANTIATE_TEST_SUITE_P(Table, JoinCases, ::testing::ValuesIn(kPathCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct SplitCase {
    const char* name;
    const char* path;
    const char* folder;
    const char* file;
};

void PrintTo(const SplitCase& c, std::ostream* out) {
    *out << c.name;
}

// An empty folder results both without a separator and when the only one comes first, so the two
// parts alone don't tell "c.jpg" from "/c.jpg".
const SplitCase kSplitCases[] = {
    {"AtTheLastSeparator", "a/b/c.jpg", "a/b", "c.jpg"},
    {"NoSeparator", "c.jpg", "", "c.jpg"},
    {"SeparatorAtTheEnd", "a/b/", "a/b", ""},
    {"DoubledSeparator", "root//c.jpg", "root/", "c.jpg"},
    {"OnlyASeparator", "/", "", ""},
};

class SplitCases : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitCases, SplitAtTheLastSeparatorOnly) {
    const SplitCase& c = GetParam();
    const auto split = SplitAtLastSeparator(With(c.path));
    EXPECT_EQ(split.folder.native(), With(c.folder).native());
    EXPECT_EQ(split.name.native(), With(c.file).native());
}

INSTANTIATE_TEST_SUITE_P(Table, SplitCases, ::testing::ValuesIn(kSplitCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Paths, Utf8SurvivesThePathRoundTrip) {
    // Mixes UTF-8 sequences of one to four bytes; the four-byte one needs a surrogate pair where
    // paths are UTF-16.
    const std::string name = "M\xC3\xBCller \xE6\x9D\xB1 \xF0\x9F\x93\xB7.jpg";
    EXPECT_EQ(files::Utf8Of(files::PathFromUtf8(name)), name);
}

TEST(Paths, TheProgramsOwnWordsAreTheirLetters) {
    EXPECT_EQ(files::Utf8Of(files::Words("Could not copy \"a.jpg\"")), "Could not copy \"a.jpg\"");
}

#ifdef _WIN32
TEST(WindowsPaths, DriveLetterAndRoot) {
    const auto split = SplitAtLastSeparator(L"C:\\photo.jpg");
    EXPECT_EQ(split.folder.native(), L"C:");
    EXPECT_EQ(split.name.native(), L"photo.jpg");

    // A list showing the root "C:\" joins to "C:\\photo.jpg", which splits back to "C:\".
    const fs::path joined = JoinPath(L"C:\\", L"photo.jpg");
    EXPECT_EQ(joined.native(), L"C:\\\\photo.jpg");
    const auto back = SplitAtLastSeparator(joined);
    EXPECT_EQ(back.folder.native(), L"C:\\");
    EXPECT_EQ(back.name.native(), L"photo.jpg");
}

TEST(WindowsPaths, Utf8BecomesUtf16WithoutTheAnsiCodePage) {
    // The bytes E6 9D B1 must become the single unit U+6771.
    EXPECT_EQ(files::PathFromUtf8("C:\\M\xC3\xBCller \xE6\x9D\xB1").wstring(),
              L"C:\\M\u00FCller \u6771");
}
#endif

}  // namespace
