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

#ifdef _WIN32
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
    EXPECT_EQ(files::ToPath("C:\\M\xC3\xBCller \xE6\x9D\xB1").wstring(),
              L"C:\\M\u00FCller \u6771");
}
#endif

}  // namespace
