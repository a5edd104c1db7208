#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <tuple>

#include "files/paths.h"

namespace {

using files::JoinPath;
using files::kSeparator;
using files::SplitAtLastSeparator;

// The cases are written with '/' for the separator they are run with.
std::string With(std::string text, char separator) {
    for (char& c : text) {
        if (c == '/') {
            c = separator;
        }
    }
    return text;
}

struct PathCase {
    const char* name;
    const char* folder;
    const char* file;
    const char* joined;
};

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
    const std::string folder = With(c.folder, kSeparator);
    const std::string joined = JoinPath(folder, c.file);
    EXPECT_EQ(joined, With(c.joined, kSeparator));
    const auto split = SplitAtLastSeparator(joined);
    EXPECT_EQ(split.folder, folder);
    EXPECT_EQ(split.name, c.file);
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

const SplitCase kSplitCases[] = {
    {"AtTheLastSeparator", "a/b/c.jpg", "a/b", "c.jpg"},
    {"NoSeparator", "c.jpg", "", "c.jpg"},
    {"SeparatorAtTheEnd", "a/b/", "a/b", ""},
    {"DoubledSeparator", "root//c.jpg", "root/", "c.jpg"},
    {"OnlyASeparator", "/", "", ""},
};

class SplitCases : public ::testing::TestWithParam<std::tuple<SplitCase, char>> {};

TEST_P(SplitCases, SplitAtTheLastSeparatorOnly) {
    const auto& [c, separator] = GetParam();
    const auto split = SplitAtLastSeparator(With(c.path, separator), separator);
    EXPECT_EQ(split.folder, With(c.folder, separator));
    EXPECT_EQ(split.name, c.file);
}

INSTANTIATE_TEST_SUITE_P(Table, SplitCases,
                         ::testing::Combine(::testing::ValuesIn(kSplitCases),
                                            ::testing::Values('/', '\\')),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) == '/' ? "Slash" : "Backslash");
                         });

TEST(Paths, Utf8SurvivesThePathRoundTrip) {
    const std::string name = "M\xC3\xBCller \xE6\x9D\xB1 \xF0\x9F\x93\xB7.jpg";
    EXPECT_EQ(files::FromPath(files::ToPath(name)), name);
}

// A name's text and the window's UTF-16 text of it, which must turn into each other exactly.
struct NameText {
    const char* name;
    std::string text;      // path text: bytes on POSIX systems, WTF-8 on Windows
    std::u16string utf16;  // what the window holds
};

void PrintTo(const NameText& c, std::ostream* out) {
    *out << c.name;
}

class NameTexts : public ::testing::TestWithParam<NameText> {};

TEST_P(NameTexts, TurnIntoEachOtherWithNothingLost) {
    const NameText& c = GetParam();
    EXPECT_TRUE(files::ToUtf16(c.text) == c.utf16) << "UTF-16 differs";
    EXPECT_EQ(files::FromUtf16(c.utf16), c.text);
    EXPECT_EQ(files::FromPath(files::ToPath(c.text)), c.text);
}

#ifndef _WIN32
// A name is bytes here: every byte that UTF-8 does not account for stands for itself, as the
// lone surrogate U+DC00 + byte, and U+FFFD is only ever the character of that name.
INSTANTIATE_TEST_SUITE_P(
    Bytes, NameTexts,
    ::testing::Values(NameText{"Ascii", "a.jpg", u"a.jpg"},
                      NameText{"Utf8", "M\xC3\xBCller \xF0\x9F\x93\xB7", u"M\u00FCller \U0001F4F7"},
                      NameText{"Latin1Byte", "caf\xE9.jpg", u"caf\xDCE9.jpg"},
                      NameText{"ItsReplacementCharacterTwin", "caf\xEF\xBF\xBD.jpg",
                               u"caf\uFFFD.jpg"},
                      NameText{"EncodedSurrogate", "\xED\xB3\xA9", u"\xDCED\xDCB3\xDCA9"},
                      NameText{"Overlong", "\xC0\xAF", u"\xDCC0\xDCAF"},
                      NameText{"CutShort", "\xE6\x9D.jpg", u"\xDCE6\xDC9D.jpg"},
                      NameText{"LoneContinuation", "a\x80", u"a\xDC80"},
                      NameText{"BeyondUnicode", "\xF4\x90\x80\x80", u"\xDCF4\xDC90\xDC80\xDC80"}),
    [](const auto& info) { return std::string(info.param.name); });
#else
// A name is UTF-16 here, lone surrogates and all; its path text spells them as WTF-8 does.
INSTANTIATE_TEST_SUITE_P(
    Utf16, NameTexts,
    ::testing::Values(NameText{"Ascii", "a.jpg", u"a.jpg"},
                      NameText{"Utf8", "M\xC3\xBCller \xF0\x9F\x93\xB7", u"M\u00FCller \U0001F4F7"},
                      NameText{"LoneHighSurrogate", "a\xED\xA0\x80.jpg", u"a\xD800.jpg"},
                      NameText{"LoneLowSurrogate", "caf\xED\xB3\xA9.jpg", u"caf\xDCE9.jpg"},
                      NameText{"ItsReplacementCharacterTwin", "caf\xEF\xBF\xBD.jpg",
                               u"caf\uFFFD.jpg"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WindowsPaths, DriveLetterAndRoot) {
    const auto split = SplitAtLastSeparator("C:\\photo.jpg");
    EXPECT_EQ(split.folder, "C:");
    EXPECT_EQ(split.name, "photo.jpg");

    // A list showing the root "C:\" joins to "C:\\photo.jpg", which splits back to "C:\".
    const std::string joined = JoinPath("C:\\", "photo.jpg");
    EXPECT_EQ(joined, "C:\\\\photo.jpg");
    const auto back = SplitAtLastSeparator(joined);
    EXPECT_EQ(back.folder, "C:\\");
    EXPECT_EQ(back.name, "photo.jpg");
}

TEST(WindowsPaths, Utf8BecomesUtf16WithoutTheAnsiCodePage) {
    EXPECT_EQ(files::ToPath("C:\\M\xC3\xBCller \xE6\x9D\xB1").wstring(), L"C:\\M\u00FCller \u6771");
}
#endif

}  // namespace
