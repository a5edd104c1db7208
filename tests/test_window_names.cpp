// Every name kept exactly, as a person has them: folders that Settings.ini's code page cannot
// spell, a photo whose name differs from its headshot's in letter case only, what the command
// line or a drop names, and the folder the list showed last.
#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <algorithm>
#include <filesystem>

#include "files/file_system.h"
#include "files/narrow_text.h"
#include "files/paths.h"
#include "tests/support/failing_files.h"
#include "tests/support/test_images.h"
#include "tests/support/window_fixture.h"
#include "window/list_marks.h"

namespace {

using files::FromCorePath;
using testing_support::additionalFolder;
using testing_support::headshotFolder;
using testing_support::ReadBytes;
using testing_support::Setting;
using testing_support::shownName;
using testing_support::ui;
using testing_support::WriteBytes;
using testing_support::WriteJpeg;

const QString kHeadshotPrompt = QStringLiteral("Set folder for existing headshots:");
const QString kCopyPrompt = QStringLiteral("Also copy images to following folder");

#ifdef _WIN32
constexpr bool kNarrowIsUtf8 = false;
#else
constexpr bool kNarrowIsUtf8 = true;
#endif

// The value of a key in Settings.ini's bytes.
std::string StoredValue(const std::string& settings, const std::string& key) {
    const std::string marker = "\r\n" + key + "=";
    const auto at = settings.find(marker);
    if (at == std::string::npos) {
        return "(missing)";
    }
    const auto from = at + marker.size();
    return settings.substr(from, settings.find("\r\n", from) - from);
}

bool PlainAscii(const std::string& text) {
    return std::all_of(text.begin(), text.end(),
                       [](char byte) { return static_cast<unsigned char>(byte) < 0x80; });
}

struct OddName {
    const char* name;
    const char* text;  // the name in UTF-8, where it has a spelling in it (kNoText has none)
    // The bytes Windows-1252 (wine's ANSI code page) spells it with; nullptr where it cannot,
    // and the short form stands in.
    const char* codePage;
    const char* bestFit;  // what best-fit makes of it, a folder of its own here; nullptr: none
};

void PrintTo(const OddName& c, std::ostream* out) {
    *out << c.name;
}

#ifdef _WIN32
constexpr const char* kNoText = "caf\xED\xB3\xA9";  // a lone surrogate
#else
constexpr const char* kNoText = "caf\xE9";  // not UTF-8
#endif

class OddFolderNames : public testing_support::WindowTest,
                       public ::testing::WithParamInterface<OddName> {
protected:
    // A folder named by the case, and beside it the folder its best-fit spelling names.
    std::filesystem::path folder(const std::string& purpose) {
        const OddName& c = GetParam();
        if (c.bestFit != nullptr) {
            decoys.push_back(data.folder(std::string(c.bestFit) + " " + purpose));
        }
        return data.folder(std::string(c.text) + " " + purpose);
    }
    void expectStored(const std::string& key, const std::filesystem::path& folder) {
        const std::string path = files::Utf8Of(folder);
        const std::string value = StoredValue(settingsText(), key);
        if (kNarrowIsUtf8) {
            EXPECT_EQ(value, path) << key << ": UTF-8 keeps every name's bytes";
        } else if (GetParam().codePage != nullptr) {
            EXPECT_EQ(value, files::Utf8ToNarrow(path)) << key << ": the code page spells it";
            EXPECT_NE(value.find(GetParam().codePage), std::string::npos) << key << ": " << value;
        } else {
            EXPECT_TRUE(PlainAscii(value)) << key << " is not its short form: " << value;
            EXPECT_NE(value.find('~'), std::string::npos) << key << ": " << value;
        }
    }
    std::vector<std::filesystem::path> decoys;
};

// Chosen once, remembered in Settings.ini, and acted on at the next start in those very folders:
// the headshot replaced, the second copy made, the last folder listed; never in a folder that
// only a best-fit spelling of the name would name.
TEST_P(OddFolderNames, AreRememberedAndActedOnExactly) {
    std::filesystem::path heads;
    std::filesystem::path copies;
    std::filesystem::path fresh;
    try {
        heads = folder("heads");
        copies = folder("copies");
        fresh = folder("new");
    } catch (const std::exception& failure) {
        // Wine's takes no lone surrogate: it keeps names in UTF-8 on the host.
        GTEST_SKIP() << "this file system takes no such name: " << failure.what();
    }
    WriteJpeg(files::JoinPath(heads, "anna.jpg"), 20, 10);
    WriteJpeg(files::JoinPath(fresh, "anna.jpg"), 40, 30);
    writeSettings({"CheckAlsoCopy=1"});
    dialogs.expectPickFolder(kHeadshotPrompt, FromCorePath(heads));
    dialogs.expectPickFolder(kCopyPrompt, FromCorePath(copies));
    start().OpenPath(FromCorePath(fresh));  // as on the command line
    window->WaitForIdle();
    window->close();
    dialogs.verify();
    expectStored("HeadshotFolder", heads);
    expectStored("AdditionalCopyFolder", copies);
    expectStored("LastFolder", fresh);

    // Nothing is asked: every folder is known again, as itself.
    frmMain& w = start();
    EXPECT_EQ(headshotFolder(w), FromCorePath(heads));
    EXPECT_EQ(additionalFolder(w), FromCorePath(copies));
    EXPECT_EQ(ui(w).FileListImages->Path(), FromCorePath(fresh));
    ASSERT_EQ(ui(w).FileListImages->ListCount(), 1);
    w.LoadImage(files::JoinPath(ui(w).FileListImages->Path(), ui(w).FileListImages->List(0)));
    w.WaitForIdle();
    w.cbCopyImage_Click();
    w.WaitForIdle();
    const std::string photo = ReadBytes(files::JoinPath(fresh, "anna.jpg"));
    EXPECT_EQ(ReadBytes(files::JoinPath(heads, "anna.jpg")), photo);
    EXPECT_EQ(ReadBytes(files::JoinPath(copies, "anna.jpg")), photo);
    for (const std::filesystem::path& decoy : decoys) {
        EXPECT_TRUE(std::filesystem::is_empty(std::filesystem::path(decoy)))
            << decoy << " was written";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, OddFolderNames,
    ::testing::Values(OddName{"InTheCodePage",
                              "Kopie L\xC3\xB3"
                              "dz",
                              "L\xF3"
                              "dz",
                              nullptr},
                      OddName{"Polish", "Kopie \xC5\x81\xC3\xB3\x64\xC5\xBA", nullptr,
                              "Kopie L\xC3\xB3"
                              "dz"},
                      OddName{"Kanji", "\xE6\x97\xA5\xE6\x9C\xAC", nullptr, nullptr},
                      OddName{"NoText", kNoText, nullptr, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// Where Settings.ini cannot keep a folder so that it names it, the user hears so once, the folder
// stays in use, and nothing that could name another folder is stored.
TEST_F(OddFolderNames, AFolderSettingsCannotKeepIsToldOnceAndStoredAsNone) {
    if (kNarrowIsUtf8) {
        GTEST_SKIP() << "Settings.ini's UTF-8 spells every name here; only the ANSI code page of "
                        "Windows cannot";
    }
    const std::filesystem::path heads = data.folder("heads");
    const std::filesystem::path fresh = data.folder("\xE6\x97\xA5\xE6\x9C\xAC");
    writeSettings({Setting("HeadshotFolder", heads)});
    frmMain& w = start();
    w.OpenPath(FromCorePath(fresh));
    w.WaitForIdle();
    // Gone before the window closes: there is no short form of it to store.
    std::filesystem::remove(std::filesystem::path(fresh));
    // Chosen as the headshot folder twice, and stored at the close as the last folder: told
    // once.
    for (int time = 0; time < 2; ++time) {
        dialogs.expectPickFolder(kHeadshotPrompt, FromCorePath(fresh));
        if (time == 0) {
            dialogs.expectInformation(
                {QStringLiteral("cannot be remembered in Settings.ini"), FromCorePath(fresh)});
        }
        w.cbSetHeadshotFolder_Click();
        w.WaitForIdle();
    }
    EXPECT_EQ(headshotFolder(w), FromCorePath(fresh)) << "it stays in use";
    window->close();
    EXPECT_EQ(StoredValue(settingsText(), "LastFolder"), "");
    EXPECT_EQ(StoredValue(settingsText(), "HeadshotFolder"), "");
}

// A photo whose name differs from its headshot's in letter case only is that headshot's new
// version on every system, as on Windows, where the two are one name.
class LetterCase : public testing_support::PairFoldersTest {};

TEST_F(LetterCase, APhotoPairsWithItsHeadshotOfOtherCaseAndReplacesItUnderItsName) {
    const std::filesystem::path copies = data.folder("copies");
    WriteJpeg(files::JoinPath(heads, "adams.jpg"), 30, 20);
    WriteJpeg(files::JoinPath(fresh, "Adams.jpg"), 64, 48);
    WriteBytes(files::JoinPath(copies, "ADAMS.JPG"), "old copy");
    WriteBytes(files::JoinPath(heads, "berg.jpg"), "same bytes");
    WriteBytes(files::JoinPath(fresh, "Berg.jpg"), "same bytes");
    writeSettings({Setting("HeadshotFolder", heads), Setting("LastFolder", fresh),
                   Setting("AdditionalCopyFolder", copies), "CheckAlsoCopy=1"});
    frmMain& w = start();
    w.show();
    w.WaitForMarks();
    ASSERT_EQ(ui(w).FileListImages->List(0), "Adams.jpg");
    EXPECT_EQ(ui(w).FileListImages->item(0)->toolTip(),
              "Adams.jpg: Replaces its headshot \"adams.jpg\" (the names differ in letter case)");
    EXPECT_EQ(ui(w).FileListImages->item(1)->toolTip(),
              "Berg.jpg: Identical to its headshot \"berg.jpg\" (the names differ in letter case)");

    w.LoadImage(newImage("Adams.jpg"));
    w.WaitForIdle();
    EXPECT_EQ(ui(w).cbCopyImage->text(), "<< Replace Image");
    EXPECT_EQ(ui(w).labelImageSizeExisting->text(), "30 x 20");
    w.cbCopyImage_Click();
    w.WaitForIdle();
    const std::string photo = ReadBytes(files::JoinPath(fresh, "Adams.jpg"));
    EXPECT_EQ(data.list("heads"), (std::vector<std::string>{"adams.jpg", "berg.jpg"}));
    EXPECT_EQ(ReadBytes(files::JoinPath(heads, "adams.jpg")), photo);
    EXPECT_EQ(data.list("copies"), std::vector<std::string>{"ADAMS.JPG"});
    EXPECT_EQ(ReadBytes(files::JoinPath(copies, "ADAMS.JPG")), photo);

    dialogs.expectQuestion(
        "Removal of images",
        "This will delete all files which have an identical file in Headshot folder!\r\nProceed?",
        true);
    w.cbRemoveIdenticals_Click();
    w.WaitForIdle();
    EXPECT_EQ(data.list("new"), std::vector<std::string>{}) << "both are identical now";
}

// The folder the list showed last is the one the next start lists, however it was opened.
struct Opening {
    const char* name;
    void (*open)(frmMain& window, const QString& folder);
};

void PrintTo(const Opening& c, std::ostream* out) {
    *out << c.name;
}

void Drop(QWidget& window, const QUrl& url) {
    QMimeData data;
    data.setUrls({url});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &enter);
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &drop);
}

class LastFolder : public testing_support::PairFoldersTest,
                   public ::testing::WithParamInterface<Opening> {};

TEST_P(LastFolder, IsTheFolderTheListShowedLast) {
    WriteJpeg(files::JoinPath(fresh, "a.jpg"), 16, 16);
    const std::filesystem::path other = data.folder("other");
    frmMain& w = startShown();
    w.LoadImage(newImage("a.jpg"));  // a photo shown from the folder listed before
    w.WaitForIdle();
    GetParam().open(w, FromCorePath(other));
    w.WaitForIdle();
    EXPECT_EQ(ui(w).FileListImages->Path(), FromCorePath(other));
    w.close();
    EXPECT_EQ(StoredValue(settingsText(), "LastFolder"), files::Utf8ToNarrow(files::Utf8Of(other)));
}

INSTANTIATE_TEST_SUITE_P(Table, LastFolder,
                         ::testing::Values(Opening{"OnTheCommandLine",
                                                   [](frmMain& w, const QString& folder) {
                                                       w.OpenPath(folder);
                                                       w.WaitForIdle();
                                                   }},
                                           Opening{"Dropped",
                                                   [](frmMain& w, const QString& folder) {
                                                       Drop(w, QUrl::fromLocalFile(folder));
                                                   }}),
                         [](const auto& info) { return std::string(info.param.name); });

// A photo whose name is not UTF-8, dropped as a file manager drops it: a file URL whose
// percent-encoded bytes are the name's.
TEST_F(LetterCase, ADroppedPhotoWhoseNameIsNotTextOpensAsItself) {
    if (!kNarrowIsUtf8) {
        GTEST_SKIP() << "a Windows name is UTF-16, which a URL spells in UTF-8 as any text; only a "
                        "POSIX name can hold bytes that are not UTF-8";
    }
    const std::filesystem::path other = data.folder("other");
    WriteJpeg(files::JoinPath(other, "caf\xE9.jpg"), 24, 18);
    WriteJpeg(files::JoinPath(other, "caf\xEF\xBF\xBD.jpg"), 8, 8);  // the look-alike
    frmMain& w = startShown();
    Drop(w,
         QUrl::fromEncoded(QByteArray("file://") +
                           QByteArray::fromStdString(files::Utf8Of(other)).toPercentEncoding("/") +
                           "/caf%E9.jpg"));
    w.WaitForIdle();
    EXPECT_EQ(files::ToCorePath(shownName(w)), "caf\xE9.jpg");
    EXPECT_EQ(ui(w).labelImageSizeNew->text(), "24 x 18");
}

// What a command line names that is neither a photo nor a folder is told as what it is.
struct NotOpenable {
    const char* name;
    std::filesystem::path (*make)(const std::filesystem::path& folder, std::string& whyNot);
    const char* reason;
};

void PrintTo(const NotOpenable& c, std::ostream* out) {
    *out << c.name;
}

class NotOpenables : public testing_support::PairFoldersTest,
                     public ::testing::WithParamInterface<NotOpenable> {};

TEST_P(NotOpenables, AreToldAsWhatTheyAre) {
    std::string whyNot;
    const std::filesystem::path path = GetParam().make(data.path(), whyNot);
    if (path.empty()) {
        GTEST_SKIP() << whyNot;
    }
    frmMain& w = startShown();
    dialogs.expectError({"Could not open \"" + FromCorePath(path) + "\"", GetParam().reason});
    w.OpenPath(FromCorePath(path));
    w.WaitForIdle();
    EXPECT_EQ(ui(w).FileListImages->Path(), FromCorePath(fresh));
}

INSTANTIATE_TEST_SUITE_P(
    Table, NotOpenables,
    ::testing::Values(
        NotOpenable{
            "Fifo",
            [](const std::filesystem::path& folder, std::string& whyNot) -> std::filesystem::path {
                return testing_support::MakeNotAFile(files::JoinPath(folder, "pipe.jpg"),
                                                     testing_support::NotAFile::Fifo, whyNot);
            },
            "It is a named pipe (FIFO), not a photo or a folder"},
        NotOpenable{
            "Device",
            [](const std::filesystem::path& folder, std::string& whyNot) -> std::filesystem::path {
                const std::filesystem::path device = testing_support::MakeNotAFile(
                    files::JoinPath(folder, "zero.jpg"), testing_support::NotAFile::Device, whyNot);
                std::error_code error;
                if (!device.empty() &&
                    !std::filesystem::exists(std::filesystem::path(device), error)) {
                    whyNot = "this system answers the device name " + files::Utf8Of(device) +
                             " as no file at all (wine does; Windows itself answers it "
                             "as a character device), so what is told of it is untested";
                    return {};
                }
                return device;
            },
            "It is a device, not a photo or a folder"},
        NotOpenable{
            "LoopOfLinks",
            [](const std::filesystem::path& folder, std::string& whyNot) -> std::filesystem::path {
                const std::filesystem::path first = files::JoinPath(folder, "first.jpg");
                const std::filesystem::path second = files::JoinPath(folder, "second.jpg");
                std::error_code error;
                std::filesystem::create_symlink(std::filesystem::path(second),
                                                std::filesystem::path(first), error);
                std::filesystem::create_symlink(std::filesystem::path(first),
                                                std::filesystem::path(second), error);
                if (error) {
                    // mingw's std::filesystem makes none, and wine's CreateSymbolicLinkW only
                    // says it did.
                    whyNot = "no symbolic link can be made here (" + error.message() +
                             "), so what a loop of links is told as is untested here";
                    return {};
                }
                return first;
            },
            "Too many levels of symbolic links"},
        NotOpenable{"Missing",
                    [](const std::filesystem::path& folder, std::string&) -> std::filesystem::path {
                        return files::JoinPath(folder, "gone.jpg");
                    },
                    "No such file or folder"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
