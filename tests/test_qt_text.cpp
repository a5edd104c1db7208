// The one boundary between the window's QString text and paths: every name there and back.
#include <gtest/gtest.h>

#include <QString>
#include <filesystem>
#include <ostream>
#include <string>

#include "files/qt_text.h"

namespace {

namespace fs = std::filesystem;

// A name as the system keeps it and the window's UTF-16 text of it, which must turn into each
// other exactly.
struct NameText {
    const char* name;
    fs::path::string_type native;  // bytes on POSIX systems, UTF-16 on Windows
    std::u16string utf16;          // what the window holds
};

void PrintTo(const NameText& c, std::ostream* out) {
    *out << c.name;
}

class NameTexts : public ::testing::TestWithParam<NameText> {};

TEST_P(NameTexts, TurnIntoEachOtherWithNothingLost) {
    const NameText& c = GetParam();
    const QString text = QString::fromStdU16String(c.utf16);
    EXPECT_EQ(files::FromCorePath(fs::path(c.native)).toStdU16String(), c.utf16)
        << "UTF-16 differs: "
        << files::ForDisplay(files::FromCorePath(fs::path(c.native))).toStdString();
    EXPECT_TRUE(files::ToCorePath(text).native() == c.native) << "the path differs";
    EXPECT_TRUE(files::ToCorePath(files::FromCorePath(fs::path(c.native))).native() == c.native)
        << "the round trip differs";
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

// Every byte there is, alone and after every other, comes back as itself.
TEST(NameBytes, AnyBytesSurviveTheWindowAndBack) {
    std::string bytes;
    for (int first = 1; first < 256; ++first) {
        for (int second = 1; second < 256; ++second) {
            bytes = {static_cast<char>(first), static_cast<char>(second)};
            ASSERT_EQ(files::ToCorePath(files::FromCorePath(fs::path(bytes))).native(), bytes)
                << "bytes " << first << " " << second;
        }
    }
}
#else
// A name is UTF-16 here, lone surrogates and all, and the window holds exactly that.
INSTANTIATE_TEST_SUITE_P(
    Utf16, NameTexts,
    ::testing::Values(NameText{"Ascii", L"a.jpg", u"a.jpg"},
                      NameText{"Utf16", L"M\u00FCller \U0001F4F7", u"M\u00FCller \U0001F4F7"},
                      NameText{"LoneHighSurrogate", L"a\xD800.jpg", u"a\xD800.jpg"},
                      NameText{"LoneLowSurrogate", L"caf\xDCE9.jpg", u"caf\xDCE9.jpg"},
                      NameText{"ReversedPair", L"\xDC00\xD800", u"\xDC00\xD800"},
                      NameText{"ItsReplacementCharacterTwin", L"caf\uFFFD.jpg", u"caf\uFFFD.jpg"}),
    [](const auto& info) { return std::string(info.param.name); });
#endif

}  // namespace
