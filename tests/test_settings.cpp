/*
 * Checks how settings are read from and written to an INI file on a real disk, and where that file
 * is kept. Tables of rows drive most of it: a row gives the file's bytes beforehand, one call is
 * made, and the value read or the bytes left are compared exactly. The fixtures hold a temporary
 * folder, so a test starts with no settings file unless it stores one. After the tables come the
 * hard cases: a file that refuses changes, a full disk, a link, a socket, a FIFO, a device and an
 * oversized file, where the old content must survive. Last, the choice between the program's
 * folder and the user's is run twice per row, as two starts in a row would do it.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <tuple>

#ifndef _WIN32
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#endif

#include "files/paths.h"
#include "settings/ini_file.h"
#include "settings/ini_text.h"
#include "settings/settings_location.h"
#include "tests/support/failing_files.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

using settings::ExtractBetween;
using settings::IniValue;
using settings::ReadIniValue;
using settings::WriteIniValue;
using testing_support::TempFolder;

// The cases are written with ¶ for CR LF, as the file's rules are usually told.
std::string Lines(std::string_view text) {
    // Copies byte by byte and swaps each mark for two bytes, so "A=1¶" becomes the five bytes A,
    // =, 1, CR, LF. Other bytes, high ones included, pass unchanged.
    std::string out;
    // The mark takes two bytes in UTF-8, which is why it is compared as a slice and skipped by its
    // size; the literals in the tables must reach the program as UTF-8 for it to match.
    const std::string_view pilcrow = "\xC2\xB6";
    for (std::size_t at = 0; at < text.size();) {
        // Near the end the slice is merely shorter than the mark and so cannot match; substr
        // throws only for a start beyond the end, which the loop's condition rules out.
        if (text.substr(at, pilcrow.size()) == pilcrow) {
            out += "\r\n";
            at += pilcrow.size();
        } else {
            out += text[at++];
        }
    }
    return out;
}

// Makes the string first, so that the IniValue surely holds its text alternative and the choice is
// not left to a conversion from a pointer.
IniValue Text(const char* text) {
    return std::string(text);
}

// A literal with the NULs in it.
template <std::size_t N>
std::string Bytes(const char (&literal)[N]) {
    // N counts the literal's closing NUL, hence the minus one. Bytes("1\0x") gives three bytes,
    // where building a string from the bare pointer would stop after the first.
    return std::string(literal, N - 1);
}

// GoogleTest builds a new fixture object for each test, so every test has its own temp, and the
// three helpers all speak of the same name inside it.
class SettingsFile : public ::testing::Test {
protected:
    std::filesystem::path file() const { return temp.file("Settings.ini"); }
    void store(std::string_view bytes) const { temp.write("Settings.ini", bytes); }
    std::string stored() const { return temp.read("Settings.ini"); }

    TempFolder temp;
};

// One row of the file's rules: the file before, one read or write of section "Main", and the
// value read or the file after.
struct Row {
    const char* name;
    // Kept apart from an empty string on purpose: nothing means no file is made, while "" makes a
    // file of zero bytes.
    std::optional<const char*> before;  // nothing: no file
    bool write;
    const char* key;
    // A write row must hold text here, because the test takes it out with std::get<std::string>,
    // which throws for another type.
    IniValue argument;  // the value written, or the default of a read
    // A write's text goes through Lines before it is compared, but a read's value is compared as
    // it stands, so a ¶ in a read row would not mean a line break.
    IniValue expected;  // the file text after a write, or the value read
};

// GoogleTest finds this by the argument's type and prints the row's name in a failure instead of
// the raw bytes of the struct.
void PrintTo(const Row& c, std::ostream* out) {
    *out << c.name;
}

class SettingsRules : public SettingsFile, public ::testing::WithParamInterface<Row> {};

// A read row ends after its one comparison. A write row goes on to compare the whole file, so a
// changed byte anywhere in it fails, and then reads the value back.
TEST_P(SettingsRules, FollowTheTable) {
    const Row& row = GetParam();
    if (row.before) {
        store(Lines(*row.before));
    }
    if (!row.write) {
        EXPECT_EQ(ReadIniValue("Main", row.key, row.argument, file()), row.expected);
        return;
    }
    const std::string& value = std::get<std::string>(row.argument);
    WriteIniValue("Main", row.key, value, file());
    EXPECT_EQ(stored(), Lines(std::get<std::string>(row.expected)));
    // Whatever the file held before, the value written is the value read.
    EXPECT_EQ(ReadIniValue("Main", row.key, 0LL, file()), IniValue(value));
}

// The name of each row becomes part of a test name, so it must be unique in the table and hold
// only letters and digits. A new line is put in with a line break before it: adding B=2 to
// "[Main]¶A=1" gives "[Main]¶A=1¶B=2", and adding it to "[Main]¶A=1¶" therefore leaves an empty
// line between the two. A new section adds a break only where the text does not already end in
// one.
INSTANTIATE_TEST_SUITE_P(
    Table, SettingsRules,
    ::testing::Values(
        Row{"NewFile", std::nullopt, true, "A", Text("1"), Text("[Main]¶A=1")},
        Row{"NoFileGivesTheNumberDefault", std::nullopt, false, "A", 0LL, 0LL},
        Row{"AddAKey", "[Main]¶A=1", true, "B", Text("2"), Text("[Main]¶A=1¶B=2")},
        Row{"ReplaceAKey", "[Main]¶A=1¶B=2", true, "A", Text("5"), Text("[Main]¶A=5¶B=2")},
        Row{"AddAfterTheFinalLineBreak", "[Main]¶A=1¶", true, "B", Text("2"),
            Text("[Main]¶A=1¶¶B=2")},
        Row{"ReplaceKeepsTheFinalLineBreak", "[Main]¶A=1¶", true, "A", Text("5"),
            Text("[Main]¶A=5¶")},
        Row{"AddBeforeTheNextSection", "[Main]¶A=1¶[Other]¶X=9", true, "B", Text("2"),
            Text("[Main]¶A=1¶B=2¶[Other]¶X=9")},
        Row{"AddAfterAnEmptyLineBeforeTheNextSection", "[Main]¶A=1¶¶[Other]¶X=9", true, "B",
            Text("2"), Text("[Main]¶A=1¶¶B=2¶[Other]¶X=9")},
        Row{"AddToAnEmptySection", "[Main]¶[Other]¶X=9", true, "A", Text("1"),
            Text("[Main]¶A=1¶[Other]¶X=9")},
        Row{"OtherSectionIsNotSeen", "[Other]¶A=7¶[Main]¶B=1", false, "A", Text(""), Text("")},
        Row{"OtherSectionIsNotWritten", "[Other]¶A=7¶[Main]¶B=1", true, "A", Text("3"),
            Text("[Other]¶A=7¶[Main]¶B=1¶A=3")},
        Row{"NewSectionAfterALineBreak", "[Other]¶X=9", true, "A", Text("1"),
            Text("[Other]¶X=9¶[Main]¶A=1")},
        Row{"NewSectionWithoutASecondLineBreak", "[Other]¶X=9¶", true, "A", Text("1"),
            Text("[Other]¶X=9¶[Main]¶A=1")},
        Row{"KeyMatchesOnlyInFull", "[Main]¶LastFolder=C:\\a", false, "Last", Text(""), Text("")},
        Row{"KeyIsAddedBesideALongerOne", "[Main]¶LastFolder=C:\\a", true, "Last", Text("x"),
            Text("[Main]¶LastFolder=C:\\a¶Last=x")},
        Row{"ReadIgnoresCase", "[MAIN]¶lastfolder=C:\\a", false, "LastFolder", Text(""),
            Text("C:\\a")},
        Row{"WriteIgnoresCaseAndUsesTheCallersLetters", "[MAIN]¶lastfolder=C:\\a", true,
            "LastFolder", Text("D:\\b"), Text("[MAIN]¶LastFolder=D:\\b")},
        Row{"ValueMayHoldEquals", "[Main]¶K=1", true, "K", Text("a=b"), Text("[Main]¶K=a=b")},
        Row{"FirstLineWins", "[Main]¶A=1¶A=2", false, "A", Text(""), Text("1")},
        Row{"EveryMatchingLineIsReplaced", "[Main]¶A=1¶A=2", true, "A", Text("3"),
            Text("[Main]¶A=3¶A=3")},
        Row{"EmptyValueIsNotTheDefault", "[Main]¶A=", false, "A", 0LL, Text("")},
        Row{"BlankBeforeEqualsBelongsToTheKey", "[Main]¶A = 1", false, "A", 0LL, 0LL},
        Row{"BlanksAroundTheValueAreKept", "[Main]¶A= 1 ", false, "A", 0LL, Text(" 1 ")},
        Row{"BlanksAroundTheValueAreWritten", "[Main]¶A=1", true, "A", Text(" 2 "),
            Text("[Main]¶A= 2 ")},
        Row{"HeaderInsideALine", "X=[Main]¶A=1", false, "A", Text(""), Text("1")},
        // A file that is there but empty is no file.
        Row{"EmptyFileGivesTheDefault", "", false, "A", true, true},
        Row{"EmptyFileGetsANewSection", "", true, "A", Text("1"), Text("[Main]¶A=1")}),
    [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

// The text and both markers may use ¶ for a line break; the expected result is compared without
// that translation.
struct Extract {
    const char* name;
    const char* text;
    const char* start;
    const char* end;
    const char* expected;
};

void PrintTo(const Extract& c, std::ostream* out) {
    *out << c.name;
}

class ExtractBetweenCases : public ::testing::TestWithParam<Extract> {};

// With the text "a=1¶b=2", the start "a=" and the end "]", the end marker is nowhere to be found,
// so the result stops at the line break and is "1". Without a line break either, as in "xA=1", it
// runs to the end of the text.
TEST_P(ExtractBetweenCases, GiveTheTextBetween) {
    const Extract& c = GetParam();
    EXPECT_EQ(ExtractBetween(Lines(c.text), Lines(c.start), Lines(c.end)), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ExtractBetweenCases,
    ::testing::Values(Extract{"LineBreakEndsAMissingEndMarker", "a=1¶b=2", "a=", "]", "1"},
                      Extract{"EndOfTextEndsAndCaseIsIgnored", "xA=1", "a=", "¶", "1"},
                      Extract{"MissingStartMarkerGivesEmptyText", "a=1", "z=", "¶", ""},
                      Extract{"StartMarkerEndingTheText", "xa=", "a=", "¶", ""},
                      Extract{"EndMarkerIgnoresCase", "a=1XyZ2", "a=", "xYz", "1"},
                      Extract{"EndMarkerRightAfterTheStart", "a=;b", "a=", ";", ""}),
    [](const ::testing::TestParamInfo<Extract>& info) { return std::string(info.param.name); });

// A missing file, section or key gives back the default itself, of the type it was given in.
struct Missing {
    // Becomes the middle of the test's name, between "Missing" and "Gives", so it too must be
    // letters and digits only.
    const char* name;
    const char* before;  // nullptr: no file
};

void PrintTo(const Missing& c, std::ostream* out) {
    *out << c.name;
}

// The running index is needed for unique names: the defaults 0 and -1 are both numbers, so without
// it their tests would share a name. The first combination, the number 0 with no file, is called
// MissingFileGivesNumber0.
std::string TypedDefaultName(const ::testing::TestParamInfo<std::tuple<IniValue, Missing>>& info) {
    // Looked up by the variant's index, so the order must be that of the alternatives in IniValue:
    // text, number, truth value.
    const char* types[] = {"Text", "Number", "Truth"};
    return std::string("Missing") + std::get<1>(info.param).name + "Gives" +
           types[std::get<0>(info.param).index()] + std::to_string(info.index);
}

class TypedDefaults : public SettingsFile,
                      public ::testing::WithParamInterface<std::tuple<IniValue, Missing>> {};

// The type is compared before the value so that a default that came back as another type, such as
// the text "0" for the number 0, is reported as just that.
TEST_P(TypedDefaults, ComeBackWithTheirType) {
    const auto& [defaultValue, missing] = GetParam();
    if (missing.before != nullptr) {
        store(Lines(missing.before));
    }
    const IniValue value = ReadIniValue("Main", "Key", defaultValue, file());
    EXPECT_EQ(value.index(), defaultValue.index());
    EXPECT_EQ(value, defaultValue);
}

// Four defaults with three kinds of absence make twelve tests. The section case holds the very key
// asked for, but under another header; the key case has the right header and another key.
INSTANTIATE_TEST_SUITE_P(Table, TypedDefaults,
                         ::testing::Combine(::testing::Values(IniValue(0LL), IniValue(true),
                                                              IniValue(std::string()),
                                                              IniValue(-1LL)),
                                            ::testing::Values(Missing{"File", nullptr},
                                                              Missing{"Section", "[Other]¶Key=1"},
                                                              Missing{"Key", "[Main]¶Other=1"})),
                         TypedDefaultName);

TEST_F(SettingsFile, NumbersAreStoredAsDecimalTextAndReadAsText) {
    // The type does not survive the file: -1 goes in as a number and comes out as the text "-1",
    // even when the default given to the read is a truth value. Callers must interpret the text
    // themselves.
    WriteIniValue("Main", "AskOnDelete", -1LL, file());
    EXPECT_EQ(stored(), Lines("[Main]¶AskOnDelete=-1"));
    EXPECT_EQ(ReadIniValue("Main", "AskOnDelete", true, file()), Text("-1"));
}

TEST_F(SettingsFile, AWriteThatChangesNothingLeavesTheFileAlone) {
    store(Lines("[Main]¶AskOnDelete=-1¶LastFolder=x"));
    const auto path = fs::path(file());
    // The file's time is set back a whole day so that any rewrite would show, however coarse the
    // file system's clock is.
    const auto long_ago = fs::last_write_time(path) - std::chrono::hours(24);
    fs::last_write_time(path, long_ago);
    WriteIniValue("Main", "AskOnDelete", -1LL, file());
    EXPECT_EQ(fs::last_write_time(path), long_ago);
    // The counterpart of the check above: a value that does differ must move the time, which
    // proves that the time can tell a write from none.
    WriteIniValue("Main", "AskOnDelete", 0LL, file());
    EXPECT_EQ(stored(), Lines("[Main]¶AskOnDelete=0¶LastFolder=x"));
    EXPECT_NE(fs::last_write_time(path), long_ago);
}

// Files that no one wrote by hand on purpose: the rules still give their answer, in one pass.
struct BadFile {
    const char* name;
    // Held as a std::string, so NULs inside count as content. These bytes are stored as given,
    // without Lines, so line breaks are spelled out and a lone CR or LF can be told from the pair.
    std::string bytes;
    const char* key;
    IniValue expected;  // read with the default 0
};

void PrintTo(const BadFile& c, std::ostream* out) {
    *out << c.name;
}

// Puts the break before each key, so the text ends without one: ManyLines(2) gives "[Main]", K0=0
// and K1=1 on three lines.
std::string ManyLines(int count) {
    std::string text = "[Main]";
    for (int i = 0; i < count; ++i) {
        text += "\r\nK" + std::to_string(i) + "=" + std::to_string(i);
    }
    return text;
}

// 1 << 20 is 1,048,576 bytes. The megabyte row uses it twice, so the key sought lies behind one
// such line and has another as its value.
const std::string kLongValue(1 << 20, 'x');

class BadFiles : public SettingsFile, public ::testing::WithParamInterface<BadFile> {};

// The read comes first, on the untouched bytes; the write then changes the same file, which is why
// the original bytes are taken from the row and not from the disk.
TEST_P(BadFiles, AreReadByTheRulesAndWrittenWithoutLoss) {
    const BadFile& c = GetParam();
    store(c.bytes);
    EXPECT_EQ(ReadIniValue("Main", c.key, 0LL, file()), c.expected);

    // Writing keeps every byte in front of the section, and what is written reads back.
    const std::size_t header = c.bytes.find("[Main]");
    WriteIniValue("Main", c.key, "new", file());
    const std::string after = stored();
    // With a header, only what stands before it must be unchanged: in "[Other]\r\nK=[Main]..."
    // that is the first 11 bytes. A header at the very start leaves nothing to compare.
    if (header != std::string::npos) {
        EXPECT_EQ(after.substr(0, header), c.bytes.substr(0, header));
    } else {
        // Without a header the new section can only be added at the end, so the whole old content
        // must still be the beginning of the file.
        EXPECT_EQ(after.substr(0, c.bytes.size()), c.bytes);
    }
    EXPECT_EQ(ReadIniValue("Main", c.key, 0LL, file()), Text("new"));
}

// Only CR LF together ends a line. In "[Main]\nA=1" the key therefore does not start a line after
// the header and the default comes back, while "A=1\nB=2" is one value with a line feed in it.
INSTANTIATE_TEST_SUITE_P(
    Table, BadFiles,
    ::testing::Values(
        BadFile{"NulsAreOrdinaryBytes", Bytes("\0[x]\0\r\n[Main]\r\nA=1\0x\r\nB"), "A",
                Bytes("1\0x")},
        BadFile{"HighBytesBeforeTheSectionSurvive", "\x81\xFE\xFF\x8D\r\n[Main]\r\nA=1", "A",
                Text("1")},
        BadFile{"BinaryWithoutASection", Bytes("\x01\xFF\0\r"), "A", 0LL},
        BadFile{"LoneLineFeedIsNoLineBreak", "[Main]\nA=1\r\nB=2", "A", 0LL},
        BadFile{"LoneLineFeedInsideAValue", "[Main]\r\nA=1\nB=2", "A", Text("1\nB=2")},
        BadFile{"LoneCarriageReturnInsideAValue", "[Main]\r\nA=1\rB=2\r\nC=3", "A", Text("1\rB=2")},
        BadFile{"NoFinalLineBreak", "[Other]\r\nX=1\r\n[Main]\r\nA=2", "A", Text("2")},
        BadFile{"HeaderInsideALineOfAnotherSection", "[Other]\r\nK=[Main]\r\nA=1\r\n[Next]\r\nA=2",
                "A", Text("1")},
        BadFile{"ThousandsOfLines", ManyLines(20000), "K19999", Text("19999")},
        BadFile{"MegabyteLine", "[Main]\r\nB=" + kLongValue + "\r\nA=" + kLongValue + "\r\nC=1",
                "A", IniValue(kLongValue)}),
    [](const ::testing::TestParamInfo<BadFile>& info) { return std::string(info.param.name); });

TEST_F(SettingsFile, AnUnchangeableFileStaysWholeAndTheWriteIsSilent) {
    const std::string before = Lines("[Main]¶A=1¶B=2¶");
    store(before);
    // Taken only after the file has been stored, since from here on changes to it are to be
    // refused.
    LOCK_OR_SKIP(lock, file());
    EXPECT_NO_THROW(WriteIniValue("Main", "A", "5", file()));
    EXPECT_EQ(stored(), before);
    // A list with the one name shows that the failed write left no temporary file beside it.
    EXPECT_EQ(temp.list(), std::vector<std::string>{"Settings.ini"});
    EXPECT_EQ(ReadIniValue("Main", "A", 0LL, file()), Text("1"));

    // Where the loss must be told, the same refusal throws, naming the file and the reason.
    try {
        // One key that exists and one that is new: after the refusal neither may have reached the
        // file, which the last comparison checks.
        settings::StoreIniValues("Main", {{"B", "3"}, {"C", "4"}}, file());
        ADD_FAILURE() << "an unchangeable file was taken as written";
    } catch (const fs::filesystem_error& failure) {
        // Only a filesystem_error is caught here; an exception of another type leaves the test and
        // is reported by GoogleTest as a failure.
        EXPECT_EQ(failure.code(), testing_support::UnchangeableFile::Refusal());
        EXPECT_NE(failure.path1().string().find("Settings.ini"), std::string::npos)
            << failure.path1();
    }
    EXPECT_EQ(stored(), before);
}

TEST_F(SettingsFile, SeveralValuesStoredAtOnceAreWrittenAsOneByOne) {
    store(Lines("[Main]¶A=1"));
    // A is replaced where it stands, though it is given after B; B and C are added at the end in
    // the order given, and the empty value still gets its line "C=".
    settings::StoreIniValues("Main", {{"B", "2"}, {"A", "3"}, {"C", ""}}, file());
    EXPECT_EQ(stored(), Lines("[Main]¶A=3¶B=2¶C="));
}

TEST_F(SettingsFile, AFullDiskLeavesTheOldFileWholeAndNoTemporaryFile) {
    const std::filesystem::path disk = temp.folder("disk");
    // The space allowed is 64 KiB and the value written below is 256 KiB, so the write cannot fit,
    // while the short file stored first does.
    FULL_DISK_OR_SKIP(full, disk, 64 * 1024);
    const std::filesystem::path settingsFile = files::JoinPath(disk, "Settings.ini");
    const std::string before = Lines("[Main]¶HeadshotFolder=/photos/heads¶AskOnDelete=-1");
    testing_support::WriteBytes(settingsFile, before);

    EXPECT_NO_THROW(
        WriteIniValue("Main", "LastFolder", std::string(256 * 1024, 'f'), settingsFile));
    // The old bytes must still be there in full, so the new text may not be written over them
    // before it is known to fit.
    EXPECT_EQ(testing_support::ReadBytes(settingsFile), before);
    EXPECT_EQ(temp.list("disk"), std::vector<std::string>{"Settings.ini"});
    EXPECT_EQ(ReadIniValue("Main", "AskOnDelete", 0LL, settingsFile), Text("-1"));
}

TEST_F(SettingsFile, AWriteThroughALinkKeepsTheLink) {
    // The real file lies in a folder of its own, so that leftovers beside the link's target can be
    // told from those beside the link.
    const std::filesystem::path real = files::JoinPath(temp.folder("real"), "Settings.ini");
    testing_support::WriteBytes(real, Lines("[Main]¶A=1"));
    std::error_code error;
    // Making a link may need a right the user does not have, notably on Windows, so an error skips
    // the test and does not fail it.
    fs::create_symlink(fs::path(real), fs::path(file()), error);
    if (error) {
        GTEST_SKIP() << "cannot make a symbolic link: " << error.message();
    }
    WriteIniValue("Main", "A", "2", file());
    // Putting a new file at the link's own path would turn the link into a plain file and leave
    // the target with the old value; this and the next check rule out both.
    EXPECT_TRUE(fs::is_symlink(fs::path(file())));
    EXPECT_EQ(testing_support::ReadBytes(real), Lines("[Main]¶A=2"));
    EXPECT_EQ(temp.list("real"), std::vector<std::string>{"Settings.ini"});
}

#ifndef _WIN32
TEST_F(SettingsFile, AWriteKeepsTheFilesPermissions) {
    store(Lines("[Main]¶A=1"));
    // Not what a new file gets from the usual file-creation mask.
    const fs::perms chosen = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
    // A write that puts a fresh file in the old one's place must carry these permissions over, or
    // the settings would take on those of a new file.
    fs::permissions(fs::path(file()), chosen);
    WriteIniValue("Main", "A", "2", file());
    EXPECT_EQ(stored(), Lines("[Main]¶A=2"));
    EXPECT_EQ(fs::status(fs::path(file())).permissions(), chosen);
}

// A Settings.ini that is there but cannot be read (here a socket, which no one can open, not
// even root) is not rewritten from nothing: that would lose every other setting in it.
TEST_F(SettingsFile, AFileThatCannotBeReadIsNotReplaced) {
    const int socketFd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(socketFd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = file();
    // The path must be shorter than the array, not just as long: the structure starts out zeroed,
    // and the byte left over is the terminator that the copy does not add.
    ASSERT_LT(path.size(), sizeof(address.sun_path));
    std::copy(path.begin(), path.end(), address.sun_path);
    // Binding is what creates the socket's entry in the folder under the settings file's name.
    ASSERT_EQ(::bind(socketFd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
    WriteIniValue("Main", "A", "5", file());
    EXPECT_TRUE(fs::is_socket(fs::path(file())));
    EXPECT_EQ(temp.list(), std::vector<std::string>{"Settings.ini"});
    ::close(socketFd);
}
#endif

// A Settings.ini that is a FIFO, a device or far larger than any settings file: a read gives
// the default at once (never waiting on a writer, never reading without end), and a write leaves
// it as it is.
enum class OddSettings { Fifo, Device, TooLarge };

// Serves both the failure output and the test names, so what it returns must be letters and digits
// only.
std::string NameOf(OddSettings kind) {
    switch (kind) {
        case OddSettings::Fifo:
            return "Fifo";
        case OddSettings::Device:
            return "Device";
        case OddSettings::TooLarge:
            return "TooLarge";
    }
    // Reached only by a value outside the enumerators. With no default in the switch, compilers
    // can warn when a new kind is not handled.
    return "";
}

void PrintTo(OddSettings kind, std::ostream* out) {
    *out << NameOf(kind);
}

class OddSettingsFile : public SettingsFile, public ::testing::WithParamInterface<OddSettings> {};

TEST_P(OddSettingsFile, GivesTheDefaultAndIsLeftAlone) {
    std::filesystem::path path = file();
    std::string whyNot;
    // The 13 bytes at the front put the file just that much over the limit. They hold a valid A=1,
    // so a read that went ahead would return "1" and not the default 7.
    const std::string large =
        Lines("[Main]¶A=1¶") + std::string(settings::kMaxSettingsFileBytes, ';');
    switch (GetParam()) {
        case OddSettings::Fifo:
            // The path that comes back is the one used from here on; an empty one means the kind
            // could not be made, and whyNot then gives the reason for the skip.
            path = testing_support::MakeNotAFile(path, testing_support::NotAFile::Fifo, whyNot);
            break;
        case OddSettings::Device:
            path = testing_support::MakeNotAFile(path, testing_support::NotAFile::Device, whyNot);
            break;
        case OddSettings::TooLarge:
            testing_support::WriteBytes(path, large);
            break;
    }
    if (path.empty()) {
        GTEST_SKIP() << whyNot;
    }
    EXPECT_EQ(ReadIniValue("Main", "A", 7LL, path), IniValue(7LL));
    WriteIniValue("Main", "A", "5", path);
    if (GetParam() == OddSettings::TooLarge) {
        EXPECT_EQ(stored(), large);
    } else {
        // Only the kind of the entry is looked at, not its content, because opening a FIFO to read
        // it would wait for a writer.
        std::error_code error;
        EXPECT_FALSE(fs::is_regular_file(fs::path(path), error)) << "replaced by a file";
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, OddSettingsFile,
                         ::testing::Values(OddSettings::Fifo, OddSettings::Device,
                                           OddSettings::TooLarge),
                         [](const auto& info) { return NameOf(info.param); });

// Where the settings are kept, beside the program or in the user's own folder: what each state of
// the program's folder leads to, and that the next start reads them from the same place.
enum class Beside { None, Writable, ReadOnly, LinkToADevice };
// The answer a row expects: the file in the program's folder or the one in the user's.
enum class Kept { Beside, UserFolder };

struct LocationCase {
    const char* label;
    Beside beside;
    // Concerns new files only: a settings file already in the folder may still be writable, and
    // one row checks that it is then used.
    bool folderTakesNoNewFile;
    bool userFileAlready;
    // When false, LocateSettings is given an empty path for the user's folder.
    bool userFolderKnown;
    Kept kept;
    // Expected of the first start only; the second must report false in every row.
    bool moved;
};

void PrintTo(const LocationCase& c, std::ostream* out) {
    *out << c.label;
}

class SettingsLocation : public ::testing::TestWithParam<LocationCase> {
protected:
    // Runs before the fixture's members are destroyed, so the file is writable again while temp
    // still exists; Windows refuses to delete a read-only file. An error is ignored because it
    // says nothing about the test's subject.
    void TearDown() override {
        if (GetParam().beside == Beside::ReadOnly) {
            std::error_code ignored;
            fs::permissions(fs::path(temp.file("program/Settings.ini")), fs::perms::owner_write,
                            fs::perm_options::add, ignored);
        }
    }
    TempFolder temp;
};

TEST_P(SettingsLocation, IsBesideTheProgramWhileThatCanBeWrittenAndElseTheUsersOwn) {
    const LocationCase& c = GetParam();
    const fs::path program = temp.folder("program");
    const fs::path user = c.userFolderKnown ? temp.file("user/Lunetra") : fs::path();
    const fs::path beside = files::JoinPath(program, "Settings.ini");
    const fs::path own = files::JoinPath(user, "Settings.ini");
    const std::string stored = Lines("[Main]¶HeadshotFolder=/photos/heads");
    if (c.beside != Beside::None) {
        temp.write("program/Settings.ini", stored);
    }
    if (c.beside == Beside::LinkToADevice) {
#ifdef _WIN32
        GTEST_SKIP() << "a Windows folder holds no links to devices";
#else
        // The plain file written above has to go first, since a link cannot be made under a name
        // that is taken.
        fs::remove(fs::path(beside));
        fs::create_symlink("/dev/null", fs::path(beside));
#endif
    }
    if (c.beside == Beside::ReadOnly) {
        fs::permissions(fs::path(beside),
                        fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                        fs::perm_options::remove);
    }
    if (c.userFileAlready) {
        // Only these rows make the user's folder beforehand; in the others that know it,
        // LocateSettings is given a folder that does not exist yet.
        temp.folder("user/Lunetra");
        temp.write("user/Lunetra/Settings.ini", Lines("[Main]¶HeadshotFolder=/mine"));
    }
    std::string whyNot;
    std::unique_ptr<testing_support::UnwritableFolder> unwritable;
    if (c.folderTakesNoNewFile) {
        // Comes after the files have been laid out, as the folder takes no new ones afterwards.
        // The pointer is declared outside the block so that the state lasts through both starts.
        unwritable = testing_support::UnwritableFolder::Make(program, whyNot);
        if (!unwritable) {
            GTEST_SKIP() << whyNot;
        }
    }

    const settings::SettingsLocation first = settings::LocateSettings(program, user);
    EXPECT_EQ(first.file, c.kept == Kept::Beside ? beside : own);
    EXPECT_EQ(first.moved, c.moved);
    if (c.moved) {
        // Moved with what was stored beside the program, in the same format.
        const bool nothingToKeep = c.beside == Beside::None || c.beside == Beside::LinkToADevice;
        // A device holds no settings to carry over, so the user's file starts empty in that row;
        // from a read-only file every byte is copied.
        EXPECT_EQ(testing_support::ReadBytes(own), nothingToKeep ? "" : stored);
    }
    // Only where nothing can take them are the settings left unsaved.
    const bool writable = !(c.beside == Beside::ReadOnly && c.kept == Kept::Beside);
    // In the row with a read-only file and no user folder this write is silently lost, and the
    // read below gives the empty default. In all other rows the value must come back.
    WriteIniValue("Main", "LastFolder", "/photos/new", first.file);
    EXPECT_EQ(ReadIniValue("Main", "LastFolder", std::string(), first.file),
              IniValue(std::string(writable ? "/photos/new" : "")));

    // The next start finds them where they are, and says nothing again.
    const settings::SettingsLocation next = settings::LocateSettings(program, user);
    EXPECT_EQ(next.file, first.file);
    EXPECT_FALSE(next.moved);
    if (c.kept == Kept::UserFolder &&
        (c.beside == Beside::Writable || c.beside == Beside::ReadOnly)) {
        // The new value went to the user's file alone, so the one beside the program must still
        // have its first bytes. A device or an absent file has none to compare.
        EXPECT_EQ(temp.read("program/Settings.ini"), stored) << "the file beside was changed";
    }
}

// The columns after the label are: what lies beside the program, whether its folder refuses new
// files, whether the user's file exists, whether the user's folder is known, the place expected
// and whether a move is reported. A read-only file with no user's file gives UserFolder and true;
// with the user's file already there, nothing is moved and it is false.
INSTANTIATE_TEST_SUITE_P(
    States, SettingsLocation,
    ::testing::Values(LocationCase{"WritableBesideTheProgram", Beside::Writable, false, true, true,
                                   Kept::Beside, false},
                      LocationCase{"NoneYetInAWritableFolder", Beside::None, false, false, true,
                                   Kept::Beside, false},
                      // A portable copy where an installed one keeps settings in the user's
                      // folder.
                      LocationCase{"NoneYetInAWritableFolderWithOneInTheUserFolder", Beside::None,
                                   false, true, true, Kept::Beside, false},
                      LocationCase{"ReadOnlyBesideTheProgram", Beside::ReadOnly, false, false, true,
                                   Kept::UserFolder, true},
                      LocationCase{"ReadOnlyBesideAndOneInTheUserFolder", Beside::ReadOnly, false,
                                   true, true, Kept::UserFolder, false},
                      // An installed program's first start: the normal case, said nowhere.
                      LocationCase{"NoneInAFolderThatTakesNoNewFile", Beside::None, true, false,
                                   true, Kept::UserFolder, false},
                      LocationCase{"WritableInAFolderThatTakesNoNewFile", Beside::Writable, true,
                                   false, true, Kept::Beside, false},
                      LocationCase{"NoUserFolderKnown", Beside::ReadOnly, false, false, false,
                                   Kept::Beside, false},
                      LocationCase{"ALinkToADeviceBesideTheProgram", Beside::LinkToADevice, false,
                                   false, true, Kept::UserFolder, true}),
    [](const auto& info) { return std::string(info.param.label); });

#ifdef _WIN32
// The file is ANSI text: a folder name with letters beyond ASCII is stored in one byte each
// (Western code page, as on the machines the file comes from) and comes back as it was given.
TEST_F(SettingsFile, NonAsciiLettersAreStoredInTheAnsiCodePage) {
    // Given in UTF-8, where the letter takes the two bytes C3 BC; in the file it must be the
    // single byte FC, and reading has to turn it back into two.
    const std::string folder = "C:\\Fotos\\M\xC3\xBCller";
    WriteIniValue("Main", "LastFolder", folder, file());
    EXPECT_EQ(stored(), Lines("[Main]¶LastFolder=C:\\Fotos\\M\xFCller"));
    EXPECT_EQ(ReadIniValue("Main", "LastFolder", std::string(), file()), IniValue(folder));
}
#endif

}  // namespace
