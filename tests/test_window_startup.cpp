// Start-up, shut-down and the window itself: what the settings restore, what closing stores, and
// the controls a user sees.
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFontInfo>
#include <QPushButton>
#include <QStyle>
#include <QTest>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

#include "files/paths.h"
#include "files/qt_text.h"
#include "tests/support/failing_files.h"
#include "tests/support/test_images.h"
#include "tests/support/window_fixture.h"
#include "window/layout.h"

namespace {

using files::FromCorePath;
using testing_support::additionalFolder;
using testing_support::headshotFolder;
using testing_support::Setting;
using testing_support::shownFolder;
using testing_support::shownName;
using testing_support::ui;
using testing_support::WindowTest;

// The headshot picker carries this same text whether start-up brings it up or the user clicks
// cbSetHeadshotFolder, so the tests script both with the one constant.
const QString kHeadshotPrompt = QStringLiteral("Set folder for existing headshots:");

// Fixture for the tests below. A test prepares the settings file and scripts the dialogs it
// expects first, and calls start() after that, because start-up reads the settings and may open
// the headshot picker before start() returns a window. Reading settingsText() straight after
// start() shows what start-up itself stored; reading it after close() shows what closing added.
class Startup : public WindowTest {
protected:
    // A settings file whose headshot folder exists, so that start-up asks nothing.
    void writeSettingsWith(std::vector<std::string> lines) {
        // The headshot key goes in front of the caller's lines. Tests that compare the whole text
        // of the file count on it being the first key under [Main].
        lines.insert(lines.begin(), Setting("HeadshotFolder", heads));
        writeSettings(lines);
    }
    // Deletes a photo with the Delete key: asked first when `asked` (the question answered No,
    // so that the photo stays); otherwise gone without a question.
    void expectDeleteAsks(frmMain& w, bool asked) {
        const std::filesystem::path folder = data.folder("to delete");
        const std::filesystem::path photo = files::JoinPath(folder, "photo.jpg");
        // Five bytes of text will do as a photo: the helper checks the name shown and whether the
        // file is there, not the picture.
        testing_support::WriteBytes(photo, "photo");
        w.OpenPath(FromCorePath(folder));
        w.WaitForIdle();
        ui(w).FileListImages->setCurrentRow(0);
        // Runs the click handler by hand, since setCurrentRow moves the selection without a mouse
        // click.
        w.FileListImages_Click();
        w.WaitForIdle();
        // Makes sure the photo is the one shown before Delete is pressed. A failed ASSERT leaves
        // this helper only; the calling test goes on after it.
        ASSERT_EQ(shownName(w), "photo.jpg");
        if (asked) {
            dialogs.expectQuestion("Delete Images", "Delete all selected images?", false);
        }
        QTest::keyClick(ui(w).FileListImages, Qt::Key_Delete);
        w.WaitForIdle();
        dialogs.verify();
        // One comparison covers both cases: a question answered No leaves the file (true == true),
        // and no question means it is deleted (false == false).
        EXPECT_EQ(files::FileExists(photo), asked);
    }
    // Made anew for each test, since googletest builds a fresh fixture object every time. The base
    // class is constructed before this member, so `data` is ready to be used here.
    std::filesystem::path heads = data.folder("heads");
};

TEST_F(Startup, FirstStartAsksForTheHeadshotFolderAndStoresItThenAskOnDelete) {
    // Scripted before start(), because the picker comes up while start() is still running.
    dialogs.expectPickFolder(kHeadshotPrompt, FromCorePath(heads));
    frmMain& w = start();

    EXPECT_EQ(w.windowTitle(), "Lunetra v0.0.1");
    EXPECT_EQ(headshotFolder(w), FromCorePath(heads));
    ASSERT_EQ(dialogs.pickerOwners.size(), 1U);
    EXPECT_EQ(dialogs.pickerOwners[0], nullptr);  // comes up on its own, before the window
    // Compared whole and before any close: start-up itself writes the two keys, true is stored as
    // -1, and the last line ends without a line break.
    EXPECT_EQ(settingsText(),
              "[Main]\r\nHeadshotFolder=" + files::Utf8Of(heads) + "\r\nAskOnDelete=-1");
    EXPECT_EQ(ui(w).checkNoResizeLeft->Value(), 0);
    EXPECT_EQ(ui(w).checkNoResizeRight->Value(), 0);
    EXPECT_EQ(ui(w).checkAlsoCopyTo->Value(), 0);
    EXPECT_TRUE(ui(w).textCopyFolder->text().isEmpty());
    EXPECT_TRUE(ui(w).labelImageCount->text().isEmpty());
    // With no folder stored, the list control stands at the process's current directory, while the
    // window shows no folder and no count.
    EXPECT_EQ(ui(w).FileListImages->Path(), QDir::currentPath());
    EXPECT_TRUE(shownName(w).isEmpty());
    EXPECT_TRUE(shownFolder(w).isEmpty());
}

// A Settings.ini that is a FIFO: start-up reads nothing from it, never waiting for a writer, keeps
// the settings in the user's folder (none can be written beside the program), asks for the
// headshot folder as on a first start, and leaves the FIFO as it was.
TEST_F(Startup, ASettingsFileThatIsAFifoDoesNotHoldUpTheStart) {
    std::string whyNot;
    const std::filesystem::path fifo = testing_support::MakeNotAFile(
        program.file("Settings.ini"), testing_support::NotAFile::Fifo, whyNot);
    // Where no FIFO can be made the returned path is empty, and the test is skipped with the
    // reason rather than failed.
    if (fifo.empty()) {
        GTEST_SKIP() << whyNot;
    }
    // Should start-up wait on the FIFO after all, it is let go after a generous while, again and
    // again, and the test fails rather than hangs.
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    std::atomic<bool> waited{false};
    // Needs its own thread, because a start() stuck on the FIFO would block this one. It first
    // allows 60 seconds for `done`, then lets a waiting reader go every 10 milliseconds until
    // `done` is set. Between here and join() the test must not return early: destroying a thread
    // that is still joinable ends the whole program.
    std::thread watchdog([&] {
        std::unique_lock lock(mutex);
        // The predicate form returns true only when `done` is set, so a spurious wake-up is not
        // taken for the end, and a `done` set before the wait began is still noticed.
        if (finished.wait_for(lock, std::chrono::seconds(60), [&] { return done; })) {
            return;
        }
        while (!finished.wait_for(lock, std::chrono::milliseconds(10), [&] { return done; })) {
            // The call stands left of || so that it runs in every round. The other way round, a
            // `waited` that is already true would skip it, and a second wait on the FIFO would
            // never be let go.
            waited = testing_support::ReleaseFifoReader(fifo) || waited;
        }
    });
    dialogs.expectInformation({"Settings cannot be saved beside the program"});
    dialogs.expectPickFolder(kHeadshotPrompt, FromCorePath(heads));
    frmMain& w = start();
    {
        // The lock is given up at the end of this block, before join(). The watchdog must take the
        // mutex again to come back from wait_for, so joining with the mutex held would hang both
        // threads.
        const std::lock_guard lock(mutex);
        done = true;
    }
    finished.notify_one();
    watchdog.join();

    EXPECT_FALSE(waited) << "start-up waited for a writer on the FIFO";
    EXPECT_EQ(headshotFolder(w), FromCorePath(heads));
    // Start-up must not have replaced the FIFO with an ordinary file of the same name.
    EXPECT_TRUE(std::filesystem::is_fifo(std::filesystem::path(fifo)));
}

TEST_F(Startup, CancelledFirstPickerStoresNoFolderAndGoesOn) {
    // An empty string as the picker's answer stands for Cancel.
    dialogs.expectPickFolder(kHeadshotPrompt, QString());
    frmMain& w = start();
    EXPECT_TRUE(headshotFolder(w).isEmpty());
    // After a cancel the HeadshotFolder key is left out altogether, not stored empty, and
    // AskOnDelete is written all the same.
    EXPECT_EQ(settingsText(), "[Main]\r\nAskOnDelete=-1");
}

TEST_F(Startup, ClosingAfterAFirstStartAddsTheShutDownKeysInOrder) {
    dialogs.expectPickFolder(kHeadshotPrompt, FromCorePath(heads));
    start().close();
    // The first two keys are those start-up wrote; closing puts its four after them in this order.
    // LastFolder is empty because no folder was opened.
    EXPECT_EQ(settingsText(),
              "[Main]\r\nHeadshotFolder=" + files::Utf8Of(heads) +
                  "\r\nAskOnDelete=-1\r\nNoResizeImageLeft=0\r\nNoResizeImageRight=0"
                  "\r\nLastFolder=\r\nCheckAlsoCopy=0");
}

TEST_F(Startup, StoredValuesAreRestored) {
    const std::filesystem::path news = data.folder("new");
    // Four files, of which the list takes two: a.jpg and b.JPG, as the case of the extension does
    // not matter. The .png and the file whose name starts with a dot are left out, hence "2
    // Images" below.
    data.write("new/a.jpg", "a");
    data.write("new/b.JPG", "b");
    data.write("new/c.png", "c");
    data.write("new/.hidden.jpg", "h");
    const std::filesystem::path extra = data.folder("extra");
    writeSettingsWith({Setting("AdditionalCopyFolder", extra), "NoResizeImageLeft=1",
                       "NoResizeImageRight=2", Setting("LastFolder", news), "AskOnDelete=0"});
    frmMain& w = start();

    EXPECT_EQ(headshotFolder(w), FromCorePath(heads));
    EXPECT_EQ(additionalFolder(w), FromCorePath(extra));
    EXPECT_EQ(ui(w).textCopyFolder->text(), FromCorePath(extra));
    EXPECT_EQ(ui(w).checkNoResizeLeft->Value(), 1);
    EXPECT_EQ(ui(w).checkNoResizeRight->Value(), 2);
    // Value() does not use Qt's numbers: its 2 is the grayed state, which Qt calls
    // PartiallyChecked and numbers 1, while Qt's own 2 is Checked. A plain cast between the two
    // would swap checked and grayed.
    EXPECT_EQ(ui(w).checkNoResizeRight->checkState(), Qt::PartiallyChecked);
    EXPECT_EQ(shownFolder(w), FromCorePath(news));
    EXPECT_EQ(ui(w).FileListImages->Path(), FromCorePath(news));
    EXPECT_EQ(ui(w).labelImageCount->text(), "2 Images");
    EXPECT_EQ(ui(w).FileListImages->List(0), "a.jpg");
    EXPECT_EQ(ui(w).FileListImages->List(1), "b.JPG");
    // The file dialog's starting name is the restored folder joined with the pattern *.jpg, so
    // browsing begins where the last session ended.
    EXPECT_EQ(nextBrowse().fileName, FromCorePath(files::JoinPath(news, "*.jpg")));
    // The line break in front of the key ties the match to the start of a line.
    EXPECT_NE(settingsText().find("\r\nAskOnDelete=0"), std::string::npos);
    // Comes last because it opens another folder, which would upset the expectations about the
    // restored one. It shows that the stored 0 also governs what the Delete key does.
    expectDeleteAsks(w, false);
}

TEST_F(Startup, ARemovedLastFolderLeavesTheCountEmptyAndIsStoredEmpty) {
    // The path is only named, never created, so it stands for a folder removed since the last
    // session.
    writeSettingsWith({Setting("LastFolder", data.file("gone"))});
    frmMain& w = start();
    EXPECT_TRUE(shownFolder(w).isEmpty());
    EXPECT_TRUE(ui(w).labelImageCount->text().isEmpty());
    EXPECT_EQ(ui(w).FileListImages->Path(), QDir::currentPath());
    w.close();
    // The line break after the equals sign proves that the value is empty. The match needs another
    // key to follow, as the last line of the file has no break; CheckAlsoCopy comes after
    // LastFolder here.
    EXPECT_NE(settingsText().find("\r\nLastFolder=\r\n"), std::string::npos);
}

TEST_F(Startup, AStoredHeadshotFolderThatIsGoneIsAskedForAgain) {
    // Uses writeSettings directly, since writeSettingsWith would put the existing headshot folder
    // in front and start-up would have nothing to ask.
    writeSettings({Setting("HeadshotFolder", data.file("gone"))});
    const std::filesystem::path other = data.folder("other");
    dialogs.expectPickFolder(kHeadshotPrompt, FromCorePath(other));
    EXPECT_EQ(headshotFolder(start()), FromCorePath(other));
}

// One stored text for NoResizeImageLeft and the Value() the left box must show after start-up. The
// name becomes part of the test's name.
struct StoredState {
    const char* name;
    const char* stored;
    int expected;
};

// googletest finds this by argument-dependent lookup when it prints a parameter, so it has to stay
// in the same namespace as the struct. Without it the raw bytes of the struct would be printed.
void PrintTo(const StoredState& c, std::ostream* out) {
    *out << c.name << " (\"" << c.stored << "\")";
}

class StoredCheckStates : public Startup, public ::testing::WithParamInterface<StoredState> {};

// The values 0, 1 and 2 are taken as they are. Both 3 and -1 lie outside that range and give 0,
// and so do an empty value and a word. "1x" gives 0 and not 1: a number at the front is not
// enough, the whole text has to be one.
TEST_P(StoredCheckStates, OutOfRangeOrNonNumericFallBackToUnchecked) {
    writeSettingsWith({std::string("NoResizeImageLeft=") + GetParam().stored});
    EXPECT_EQ(ui(start()).checkNoResizeLeft->Value(), GetParam().expected);
}

// The lambda at the end turns each name into a test name, where googletest takes no spaces or
// signs; that is why -1 is called MinusOne.
INSTANTIATE_TEST_SUITE_P(
    Values, StoredCheckStates,
    ::testing::Values(StoredState{"Unchecked", "0", 0}, StoredState{"Checked", "1", 1},
                      StoredState{"Grayed", "2", 2}, StoredState{"Three", "3", 0},
                      StoredState{"MinusOne", "-1", 0}, StoredState{"Empty", "", 0},
                      StoredState{"Word", "yes", 0}, StoredState{"NumberAndALetter", "1x", 0}),
    [](const auto& info) { return std::string(info.param.name); });

// One stored text for AskOnDelete, whether Delete must then ask, and the form in which start-up
// leaves the key in the file.
struct StoredAsk {
    const char* name;
    const char* stored;  // nullptr: no key at all
    bool ask;
    const char* storedBack;
};

void PrintTo(const StoredAsk& c, std::ostream* out) {
    *out << c.name;
    // Streaming a null char pointer is undefined behaviour, so the case without a key prints its
    // name alone.
    if (c.stored != nullptr) {
        *out << " (\"" << c.stored << "\")";
    }
}

class StoredAskOnDelete : public Startup, public ::testing::WithParamInterface<StoredAsk> {};

// Of the values listed, 0 alone turns the question off. A missing key, an empty value and even the
// word "no" count as true.
TEST_P(StoredAskOnDelete, IsReadAsATruthAndStoredBackAsMinusOneOrZero) {
    if (GetParam().stored != nullptr) {
        writeSettingsWith({std::string("AskOnDelete=") + GetParam().stored});
    } else {
        writeSettingsWith({});
    }
    frmMain& w = start();
    // Read before any close, so it is start-up that brings the key to its stored form: a 1 in the
    // file has become -1 by now.
    EXPECT_NE(settingsText().find(std::string("\r\nAskOnDelete=") + GetParam().storedBack),
              std::string::npos);
    // Checks the same setting by what it does, since the text in the file alone would not show
    // that the window obeys it.
    expectDeleteAsks(w, GetParam().ask);
}

INSTANTIATE_TEST_SUITE_P(
    Values, StoredAskOnDelete,
    ::testing::Values(StoredAsk{"NoKey", nullptr, true, "-1"}, StoredAsk{"One", "1", true, "-1"},
                      StoredAsk{"True", "-1", true, "-1"}, StoredAsk{"False", "0", false, "0"},
                      StoredAsk{"Empty", "", true, "-1"}, StoredAsk{"Word", "no", true, "-1"}),
    [](const auto& info) { return std::string(info.param.name); });

// The left box is restored as 2 and stored as 2 again, while one click takes the right box, which
// had no key, from 0 to 1.
TEST_F(Startup, ClosingStoresTheFourKeysEvenWhenNothingChanged) {
    const std::filesystem::path news = data.folder("new");
    writeSettingsWith({"NoResizeImageLeft=2", Setting("LastFolder", news), "CheckAlsoCopy=0"});
    frmMain& w = start();
    ui(w).checkNoResizeRight->click();
    w.close();
    // Keys already in the file keep their places and absent ones go to the end in the order they
    // are written: first AskOnDelete from start-up, then NoResizeImageRight from closing.
    EXPECT_EQ(settingsText(), "[Main]\r\nHeadshotFolder=" + files::Utf8Of(heads) +
                                  "\r\nNoResizeImageLeft=2\r\nLastFolder=" + files::Utf8Of(news) +
                                  "\r\nCheckAlsoCopy=0\r\nAskOnDelete=-1\r\nNoResizeImageRight=1");
}

TEST_F(Startup, ASettingsFileDeletedMeanwhileIsWrittenAnewWithEverythingAtClose) {
    const std::filesystem::path news = data.folder("new");
    const std::filesystem::path extra = data.folder("extra");
    writeSettingsWith({"AskOnDelete=0", Setting("AdditionalCopyFolder", extra), "CheckAlsoCopy=1",
                       Setting("LastFolder", news)});
    frmMain& w = start();
    // Removed while the window is open, so closing has no file to add to and has to write every
    // key from what the window holds.
    std::filesystem::remove(std::filesystem::path(program.file("Settings.ini")));
    w.close();
    // The keys of the closing group come in closing's own order, not in that of the deleted file:
    // CheckAlsoCopy stood before LastFolder there and follows it here. AskOnDelete and
    // AdditionalCopyFolder, which a close does not otherwise touch, are back as well.
    EXPECT_EQ(settingsText(),
              "[Main]\r\nHeadshotFolder=" + files::Utf8Of(heads) +
                  "\r\nAskOnDelete=0\r\nAdditionalCopyFolder=" + files::Utf8Of(extra) +
                  "\r\nNoResizeImageLeft=0\r\nNoResizeImageRight=0"
                  "\r\nLastFolder=" +
                  files::Utf8Of(news) + "\r\nCheckAlsoCopy=1");
}

// Settings that cannot be stored at close are told, naming the file and why; where nothing would
// change, nothing is lost and nothing is told.
enum class ClosingRefused {
    // The file cannot be changed, though its folder is left as it was.
    FileLocked,
    FileAndFolderLocked,
    // The file is gone and the folder takes no new one, so there is nothing to write to and
    // nowhere to create it.
    DeletedAndFolderLocked,
    // The file cannot be changed, but closing would write the values it already holds.
    LockedButUnchanged
};

struct ClosingRefusedCase {
    const char* label;
    ClosingRefused how;
};

void PrintTo(const ClosingRefusedCase& c, std::ostream* out) {
    *out << c.label;
}

class SettingsAtClose : public Startup, public ::testing::WithParamInterface<ClosingRefusedCase> {};

// The order of the steps matters: start the window, note the file's text, make a change, delete
// the file if the case wants it, and lock things last, just before closing.
TEST_P(SettingsAtClose, ThatCannotBeStoredAreTold) {
    const ClosingRefused how = GetParam().how;
    // Stores the four closing keys with the values an untouched window would write, so that
    // LockedButUnchanged has no difference to store.
    writeSettingsWith(
        {"NoResizeImageLeft=0", "NoResizeImageRight=0", "LastFolder=", "CheckAlsoCopy=0"});
    frmMain& w = start();
    const std::filesystem::path file = program.file("Settings.ini");
    // Taken after start(), since start-up adds the missing AskOnDelete key; a copy made earlier
    // would differ from the file even when closing stores nothing.
    const std::string before = settingsText();
    // The click takes the left box from 0 to 1, which gives closing something it has to store.
    if (how != ClosingRefused::LockedButUnchanged) {
        ui(w).checkNoResizeLeft->click();
    }
    // The file has to go before the folder is locked, because removing a file needs write access
    // to its folder.
    if (how == ClosingRefused::DeletedAndFolderLocked) {
        std::filesystem::remove(std::filesystem::path(file));
    }
    std::string whyNot;
    // This guard and the one for the file are declared outside their if blocks so that they live
    // past close(). Inside a block they would be destroyed at its end, before the window tries to
    // store anything.
    std::unique_ptr<testing_support::UnwritableFolder> folder;
    if (how == ClosingRefused::FileAndFolderLocked ||
        how == ClosingRefused::DeletedAndFolderLocked) {
        folder = testing_support::UnwritableFolder::Make(program.path(), whyNot);
        // A null result means the folder could not be made unwritable here, so the refusal cannot
        // be tested and the case is skipped.
        if (!folder) {
            GTEST_SKIP() << whyNot;
        }
    }
    std::unique_ptr<testing_support::UnchangeableFile> locked;
    if (how != ClosingRefused::DeletedAndFolderLocked) {
        locked = testing_support::UnchangeableFile::Make(file, whyNot);
        if (!locked) {
            GTEST_SKIP() << whyNot;
        }
    }
    if (how != ClosingRefused::LockedButUnchanged) {
        // The reason is the system's own refusal, in the words the user reads for it.
        const std::filesystem::filesystem_error refusal(
            "", std::filesystem::path(file), testing_support::UnchangeableFile::Refusal());
        dialogs.expectError({"Could not store the settings",
                             QDir::toNativeSeparators(FromCorePath(file)),
                             files::ReasonOf(refusal)});
    }
    w.close();
    dialogs.verify();
    // In the deleted case there is no earlier text to compare with; what counts is that no file
    // has appeared. In the other cases the file must be unchanged to the last character.
    if (how == ClosingRefused::DeletedAndFolderLocked) {
        EXPECT_FALSE(program.exists("Settings.ini"));
    } else {
        EXPECT_EQ(settingsText(), before);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, SettingsAtClose,
    ::testing::Values(
        ClosingRefusedCase{"FileLocked", ClosingRefused::FileLocked},
        ClosingRefusedCase{"FileAndFolderLocked", ClosingRefused::FileAndFolderLocked},
        ClosingRefusedCase{"DeletedAndFolderLocked", ClosingRefused::DeletedAndFolderLocked},
        ClosingRefusedCase{"LockedButUnchanged", ClosingRefused::LockedButUnchanged}),
    [](const auto& info) { return std::string(info.param.label); });

// Cancel in a folder picker changes nothing, whichever picker it is: not the stored settings, not
// the folder the window works with, not what the window shows.
enum class Picker { HeadshotButton, HeadshotAtStartUp, AlsoCopyBox, AlsoCopyTextBox };

struct CancelCase {
    const char* label;
    Picker picker;
};

class CancelInAPicker : public Startup, public ::testing::WithParamInterface<CancelCase> {};

// Runs one picker per case and answers it with Cancel. For HeadshotAtStartUp that happens inside
// start(); for the other three a click on a control brings the picker up afterwards.
TEST_P(CancelInAPicker, ChangesNothing) {
    const std::filesystem::path gone = data.file("gone");
    const std::filesystem::path extra = data.folder("extra");
    const Picker picker = GetParam().picker;
    // The folders as stored: one that is gone makes its picker come up by itself.
    const std::filesystem::path storedHeads = picker == Picker::HeadshotAtStartUp ? gone : heads;
    const std::filesystem::path storedExtra = picker == Picker::AlsoCopyBox ? gone : extra;
    // AskOnDelete is stored from the outset because start-up would otherwise add it, and the file
    // would differ from `before` for a reason that has nothing to do with Cancel.
    writeSettings({Setting("HeadshotFolder", storedHeads),
                   Setting("AdditionalCopyFolder", storedExtra), "AskOnDelete=-1"});
    // Taken before start(), so the comparison at the end covers start-up as well as the click.
    const std::string before = settingsText();
    if (picker == Picker::HeadshotAtStartUp) {
        dialogs.expectPickFolder(kHeadshotPrompt, QString());
    }
    frmMain& w = start();
    // In the three click cases the answer is scripted first, then the control is clicked, then the
    // window is left to come to rest before anything is compared.
    switch (picker) {
        case Picker::HeadshotButton:
            dialogs.expectPickFolder(kHeadshotPrompt, QString());
            QTest::mouseClick(ui(w).cbSetHeadshotFolder, Qt::LeftButton);
            w.WaitForIdle();
            break;
        case Picker::HeadshotAtStartUp:
            // Nothing to click: this picker was answered while start() ran.
            break;
        case Picker::AlsoCopyBox:
            dialogs.expectPickFolder("Also copy images to following folder", QString());
            QTest::mouseClick(ui(w).checkAlsoCopyTo, Qt::LeftButton);
            w.WaitForIdle();
            break;
        case Picker::AlsoCopyTextBox:
            dialogs.expectPickFolder("Also copy images to following folder", QString());
            QTest::mouseClick(ui(w).textCopyFolder, Qt::LeftButton);
            w.WaitForIdle();
            break;
    }
    EXPECT_EQ(settingsText(), before);
    // A stored folder that is gone stays the window's folder after Cancel; it is not cleared.
    EXPECT_EQ(headshotFolder(w), FromCorePath(storedHeads));
    EXPECT_EQ(additionalFolder(w), FromCorePath(storedExtra));
    EXPECT_EQ(ui(w).textCopyFolder->text(), FromCorePath(storedExtra));
    // For AlsoCopyBox this is the telling check: the click was meant to tick the box, and Cancel
    // has to leave it unticked.
    EXPECT_EQ(ui(w).checkAlsoCopyTo->Value(), 0);
}

INSTANTIATE_TEST_SUITE_P(Pickers, CancelInAPicker,
                         ::testing::Values(CancelCase{"SetHeadshotFolder", Picker::HeadshotButton},
                                           CancelCase{"HeadshotFolderAtStartUp",
                                                      Picker::HeadshotAtStartUp},
                                           CancelCase{"CheckingAlsoCopyTo", Picker::AlsoCopyBox},
                                           CancelCase{"CopyFolderBox", Picker::AlsoCopyTextBox}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(Startup, AClickCyclesACheckBoxBetweenCheckedAndUncheckedOnly) {
    writeSettingsWith({"NoResizeImageLeft=2"});
    frmMain& w = start();
    // The values go 2, 1, 0, 1. A Qt check box with its ordinary three-state cycle would turn gray
    // again on the third click; here the grayed state can be restored from the settings but not
    // reached by clicking.
    ui(w).checkNoResizeLeft->click();
    EXPECT_EQ(ui(w).checkNoResizeLeft->Value(), 1);
    ui(w).checkNoResizeLeft->click();
    EXPECT_EQ(ui(w).checkNoResizeLeft->Value(), 0);
    ui(w).checkNoResizeLeft->click();
    EXPECT_EQ(ui(w).checkNoResizeLeft->Value(), 1);
}

// Every control by name and caption.
struct Control {
    const char* name;
    const char* caption;  // nullptr: no caption to check
};

void PrintTo(const Control& control, std::ostream* out) {
    *out << control.name;
}

class Layout : public Startup, public ::testing::WithParamInterface<Control> {};

// What a control takes up on the screen: a check box only its box and the ink of its caption,
// which may end before the control's own rectangle does.
QRect Occupied(const QWidget* widget) {
    if (const auto* box = qobject_cast<const QCheckBox*>(widget)) {
        const QStyle* style = box->style();
        int width = style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, box);
        if (!box->text().isEmpty()) {
            // boundingRect().right() is the last column the ink covers, counted from 0, so one is
            // added to get a width. With a 13 pixel box, a spacing of 6 and ink up to column 79,
            // the width is 13 + 6 + 79 + 1 = 99.
            width += style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, box) +
                     box->fontMetrics().boundingRect(box->text()).right() + 1;
        }
        // The intersection keeps the result within the control's own rectangle when the caption is
        // wider than the control.
        return box->geometry() & QRect(box->geometry().topLeft(), QSize(width, box->height()));
    }
    return widget->geometry();
}

// Writes a rectangle for failure messages as position and size: x 10, y 20, width 30, height 40
// gives "10,20 30x40".
std::string Text(const QRect& r) {
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) +
           "x" + std::to_string(r.height());
}

TEST_P(Layout, ControlHasItsCaptionAndLiesInsideTheWindow) {
    writeSettingsWith({});
    frmMain& w = start();
    const Control& control = GetParam();
    auto* widget = w.findChild<QWidget*>(QString::fromLatin1(control.name));
    ASSERT_NE(widget, nullptr);
    // geometry() is relative to the parent, so comparing it with w.rect() is right only for direct
    // children of the window.
    EXPECT_TRUE(w.rect().contains(widget->geometry())) << Text(widget->geometry());
    EXPECT_FALSE(widget->geometry().isEmpty());
    if (control.caption != nullptr) {
        // Reading the text as a property serves buttons, labels and line edits alike, without a
        // cast to each class.
        EXPECT_EQ(widget->property("text").toString(), QString::fromUtf8(control.caption));
    }
}

// The window is not shown in these cases, so cbNoAvailableImage can be checked here too, although
// it is hidden once the window is up.
INSTANTIATE_TEST_SUITE_P(
    Controls, Layout,
    ::testing::Values(
        Control{"picExisting", nullptr}, Control{"picNew", nullptr},
        Control{"cbBrowseImage", "Browse Image"}, Control{"cbCopyImage", "<< Copy Image"},
        Control{"FileListImages", nullptr}, Control{"cbEditImage", "Edit Right Image"},
        Control{"cbReload", "Reload Image"}, Control{"cbSetHeadshotFolder", "Set Headshot Folder"},
        Control{"labelImageSizeExisting", ""}, Control{"labelImageSizeNew", ""},
        Control{"checkNoResizeLeft", "Do not resize"},
        Control{"checkAlsoCopyTo", "also copy to..."}, Control{"textCopyFolder", ""},
        Control{"checkNoResizeRight", ""}, Control{"cbOpenImage", "Open Right Image"},
        Control{"labelImageCount", ""}, Control{"cbRemoveIdenticals", "Remove Identical Files"},
        Control{"cbNoAvailableImage", "Highlight completely new images"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Startup, NoTwoVisibleControlsOverlap) {
    writeSettingsWith({});
    frmMain& w = start();
    // Until the window is shown, isVisible() is false for every child, and the list below would
    // stay empty.
    w.show();
    QList<QWidget*> controls;
    for (QWidget* child : w.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child->isVisible()) {
            controls << child;
        }
    }
    // Guards against an empty success: with too few controls found, the loops would compare little
    // or nothing and still pass.
    ASSERT_GE(controls.size(), 16);
    for (qsizetype i = 0; i < controls.size(); ++i) {
        // Starting at i + 1 looks at each pair once and never compares a control with itself; 16
        // controls make 120 pairs.
        for (qsizetype j = i + 1; j < controls.size(); ++j) {
            EXPECT_FALSE(Occupied(controls[i]).intersects(Occupied(controls[j])))
                << controls[i]->objectName().toStdString() << " " << Text(Occupied(controls[i]))
                << " overlaps " << controls[j]->objectName().toStdString() << " "
                << Text(Occupied(controls[j]));
        }
    }
}

// The face shows at once; the icon's other sizes, which take a while to decode, come once the
// window has painted, for the desktop's menus and task switchers.
TEST_F(Startup, TheWindowGetsItsIconInEverySizeOnceItHasPainted) {
    writeSettingsWith({});
    frmMain& w = start();
    // Before the first paint the icon holds a single size, 32 by 32.
    EXPECT_EQ(w.windowIcon().availableSizes(), QList<QSize>{QSize(32, 32)});
    w.show();
    ASSERT_TRUE(testing_support::WaitUntilExposed(w));
    // Runs the event loop while it waits, so the work put off until after painting gets its turn.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return w.windowIcon().availableSizes().contains(QSize(256, 256)); },
                        testing_support::kPatienceMs))
        << "sizes: " << w.windowIcon().availableSizes().size();
    EXPECT_TRUE(w.windowIcon().availableSizes().contains(QSize(16, 16)));
}

TEST_F(Startup, BothPictureBoxesStartTheSameSizeSideBySide) {
    writeSettingsWith({});
    frmMain& w = start();
    EXPECT_EQ(ui(w).picExisting->size(), ui(w).picNew->size());
    EXPECT_EQ(ui(w).picExisting->y(), ui(w).picNew->y());
    // QRect::right() is the last column inside the rectangle, so being less than the other's x
    // means that the boxes share no column.
    EXPECT_LT(ui(w).picExisting->geometry().right(), ui(w).picNew->x());
}

TEST_F(Startup, TheWindowHasAFixedSizeACloseBoxAndNoMinimiseOrMaximise) {
    writeSettingsWith({});
    frmMain& w = start();
    w.show();
    EXPECT_EQ(w.size(), QSize(939, 493));
    // Equal minimum and maximum sizes are what keep the user from resizing the window.
    EXPECT_EQ(w.minimumSize(), w.maximumSize());
    const Qt::WindowFlags flags = w.windowFlags();
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(w.windowIcon().isNull());
    EXPECT_TRUE(ui(w).textCopyFolder->isReadOnly());
    EXPECT_FALSE(ui(w).cbNoAvailableImage->isVisible());
    EXPECT_TRUE(ui(w).cbRemoveIdenticals->isVisible());
}

TEST_F(Startup, TabMovesThroughTheControlsInTheirOrder) {
    writeSettingsWith({});
    frmMain& w = start();
    // Picture boxes, labels and the hidden cbNoAvailableImage are not in this list, so Tab has to
    // pass over them.
    const QList<QWidget*> order = {
        ui(w).cbBrowseImage,      ui(w).cbCopyImage,     ui(w).FileListImages,
        ui(w).cbEditImage,        ui(w).cbReload,        ui(w).cbSetHeadshotFolder,
        ui(w).checkNoResizeLeft,  ui(w).checkAlsoCopyTo, ui(w).textCopyFolder,
        ui(w).checkNoResizeRight, ui(w).cbOpenImage,     ui(w).cbRemoveIdenticals};
    // The next control that Tab reaches: the next in the focus chain that takes Tab focus.
    const auto nextTabStop = [&w](QWidget* from) {
        QWidget* next = from->nextInFocusChain();
        // The focus chain is a ring that also holds widgets Tab does not stop at. Coming back to
        // `from` ends the search when there is no other stop. isVisibleTo(&w) is used because the
        // window is not shown here, and isVisible() would be false for every control.
        while (next != from && (!(next->focusPolicy() & Qt::TabFocus) || !next->isVisibleTo(&w))) {
            next = next->nextInFocusChain();
        }
        return next;
    };
    // Twelve controls give eleven steps; the step from the last back to the first is not checked.
    for (qsizetype i = 0; i + 1 < order.size(); ++i) {
        EXPECT_EQ(nextTabStop(order[i]), order[i + 1]) << order[i]->objectName().toStdString();
    }
}

}  // namespace

namespace {

// A screen as the window sees it: its size in device pixels, its scale, and a panel along the
// bottom that the window must leave free.
struct ScreenCase {
    const char* name;
    QSize pixels;
    double scale;
};

void PrintTo(const ScreenCase& c, std::ostream* out) {
    *out << c.name;
}

// Works in logical pixels, the unit the window is laid out in: 1920 by 1080 at 1.5 gives 1280 wide
// and (1080 - 40) / 1.5 = 693 high. The casts cut fractions off, so the area never comes out
// larger than the real one.
QRect AvailableArea(const ScreenCase& c) {
    constexpr int kPanel = 40;  // device pixels, a common task bar
    return QRect(0, 0, static_cast<int>(c.pixels.width() / c.scale),
                 static_cast<int>((c.pixels.height() - kPanel) / c.scale));
}

class Screens : public Startup, public ::testing::WithParamInterface<ScreenCase> {};

// The window, frame and all, lies inside the screen's free area, centred, and only shrinks
// where it has to.
TEST_P(Screens, WindowFitsCentredAndShrinksOnlyWhereItMust) {
    const QRect available = AvailableArea(GetParam());
    // Left, top, right, bottom: together the frame adds 8 to the width and 34 to the height, the
    // same numbers `fits` uses below. Change them together.
    const QMargins frame(4, 30, 4, 4);
    const QSize client = ToPixels(kClientArea);
    // Screen area and frame are passed in as plain values, so all the screens can be tried on any
    // machine.
    const WindowPlacement placed = PlaceWindow(client, frame, available);
    const QRect outer = placed.client.marginsAdded(frame);
    EXPECT_TRUE(available.contains(outer)) << Text(outer) << " in " << Text(available);
    const bool fits =
        client.width() + 8 <= available.width() && client.height() + 34 <= available.height();
    // The scale must be exactly 1 where the framed window fits, so it is neither shrunk needlessly
    // nor enlarged on a big screen.
    EXPECT_EQ(placed.scale == 1, fits) << placed.scale;
    // Centres are whole pixels, so an odd amount of spare room can put the two one pixel apart.
    EXPECT_LE(std::abs(outer.center().x() - available.center().x()), 1);
    if (!fits) {
        // Shrunk no more than needed: one side touches the free area's edges.
        EXPECT_TRUE(outer.width() >= available.width() - 2 ||
                    outer.height() >= available.height() - 2);
    }
}

// The real window on each screen: inside it, every control inside the window and clear of the
// others, every caption in the one face, and nothing cut off.
TEST_P(Screens, RealWindowScaledToTheScreenKeepsItsLayout) {
    writeSettingsWith({});
    frmMain& w = start();
    const QRect available = AvailableArea(GetParam());
    // Hands the window the free area to be tried in place of the real screen's, before it is
    // shown.
    w.PlaceOn(available);
    EXPECT_LE(w.width(), available.width());
    EXPECT_LE(w.height(), available.height());
    // Taken after PlaceOn, so that the controls are compared at the size the font has for this
    // screen.
    const QFont face = ui(w).cbBrowseImage->font();
    for (QWidget* control : w.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        const std::string name = control->objectName().toStdString();
        EXPECT_TRUE(w.rect().contains(control->geometry())) << name;
        EXPECT_EQ(control->font().pixelSize(), face.pixelSize()) << name;
        EXPECT_EQ(control->font().family(), face.family()) << name;
    }
    w.show();
    for (QWidget* a : w.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        for (QWidget* b : w.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            // Comparing the addresses lets each pair through once and rules out a control against
            // itself.
            if (a < b && a->isVisible() && b->isVisible()) {
                EXPECT_FALSE(Occupied(a).intersects(Occupied(b)))
                    << a->objectName().toStdString() << " overlaps "
                    << b->objectName().toStdString();
            }
        }
    }
    for (QPushButton* button : w.findChildren<QPushButton*>()) {
        if (button->isVisible()) {
            EXPECT_LE(button->fontMetrics().horizontalAdvance(button->text()), button->width())
                << button->objectName().toStdString();
        }
    }
    // A fitted picture follows the scale: its box as high as the layout's at that scale.
    const std::filesystem::path photo = files::JoinPath(data.folder("new"), "a.jpg");
    // An upright photo, half as high again as it is wide: 600 / 400 = 1.5.
    testing_support::WriteJpeg(photo, 400, 600);
    w.LoadImage(FromCorePath(photo));
    w.WaitForIdle();
    // The layout's height is 4000 * 1.5 - 50 = 5950 twips, turned into pixels at the scale the
    // window chose for this screen, so the same line holds for shrunken and full-size windows.
    EXPECT_EQ(ui(w).picNew->height(), TwipsToPixels(4000 * 1.5 - 50, w.layoutScale()));
    EXPECT_TRUE(w.rect().contains(ui(w).picNew->geometry()));
}

// The free areas come to 1920x1040, 1280x693, 960x520, 1366x728, 910x485 and 683x364. A client of
// 939x493 needs 947x527 with the test's frame, so three of them hold it and three force it to
// shrink: 960x520 is wide enough and falls short in height alone.
INSTANTIATE_TEST_SUITE_P(Table, Screens,
                         ::testing::Values(ScreenCase{"FullHdAt100", {1920, 1080}, 1.0},
                                           ScreenCase{"FullHdAt150", {1920, 1080}, 1.5},
                                           ScreenCase{"FullHdAt200", {1920, 1080}, 2.0},
                                           ScreenCase{"LaptopAt100", {1366, 768}, 1.0},
                                           ScreenCase{"LaptopAt150", {1366, 768}, 1.5},
                                           ScreenCase{"LaptopAt200", {1366, 768}, 2.0}),
                         [](const auto& info) { return std::string(info.param.name); });

// Every control has the desktop's face, at one size for all of them.
TEST_F(Startup, EveryControlHasTheDesktopsFaceAtOneSize) {
    writeSettingsWith({});
    frmMain& w = start();
    const QFont face = w.font();
    EXPECT_EQ(face.family(), QApplication::font().family());
    // The window's face may be smaller than the desktop's but not larger.
    EXPECT_LE(face.pixelSize(), QFontInfo(QApplication::font()).pixelSize());
    for (QWidget* control : w.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // QFontInfo tells the size really in use after font matching, not just the one asked for.
        // QFont::pixelSize() is -1 for a font set in points, so this also requires the window's
        // font to be set in pixels.
        EXPECT_EQ(QFontInfo(control->font()).pixelSize(), face.pixelSize())
            << control->objectName().toStdString();
    }
}

// A program folder that cannot take Settings.ini: the settings go to the user's own folder and the
// next start reads them from there. Settings that stood beside the program (a read-only file)
// have moved, which is said once; an installed program's folder never held any, and its first
// start says nothing about them.
enum class Unwritable { ReadOnlyFile, FolderTakesNoNewFile };

class SettingsInTheUserFolder : public Startup, public ::testing::WithParamInterface<Unwritable> {
protected:
    // Gives the owner write access back before the base class tears down. The error code keeps
    // this from throwing in the case where no Settings.ini was ever made beside the program.
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::permissions(std::filesystem::path(program.file("Settings.ini")),
                                     std::filesystem::perms::owner_write,
                                     std::filesystem::perm_options::add, ignored);
        Startup::TearDown();
    }
};

TEST_P(SettingsInTheUserFolder, AreKeptThereAndReadBackOnTheNextStart) {
    // Declared outside the branch so that the folder stays unwritable to the end of the test,
    // through the second start as well.
    std::unique_ptr<testing_support::UnwritableFolder> unwritable;
    if (GetParam() == Unwritable::ReadOnlyFile) {
        writeSettingsWith({});
        // Takes the write permission from owner, group and others alike and leaves the read
        // permissions, so start-up can still read the values.
        std::filesystem::permissions(std::filesystem::path(program.file("Settings.ini")),
                                     std::filesystem::perms::owner_write |
                                         std::filesystem::perms::group_write |
                                         std::filesystem::perms::others_write,
                                     std::filesystem::perm_options::remove);
        dialogs.expectInformation({FromCorePath(program.path()), FromCorePath(user.path())});
    } else {
        std::string whyNot;
        unwritable = testing_support::UnwritableFolder::Make(program.path(), whyNot);
        if (!unwritable) {
            GTEST_SKIP() << whyNot;
        }
        // Nothing is stored anywhere yet in this case, so the headshot folder is asked for as on
        // any first start, and no message is expected.
        dialogs.expectPickFolder(kHeadshotPrompt, FromCorePath(heads));
    }
    // With an unwritable folder there is no file to read, and an empty text stands for that; the
    // same rule is applied again after closing.
    const std::string besideBefore = program.exists("Settings.ini") ? settingsText() : "";
    const std::filesystem::path news = data.folder("new");
    // Opening a folder gives closing a LastFolder that the file beside the program does not have,
    // so finding it later shows which file was written.
    start().OpenPath(FromCorePath(news));
    window->WaitForIdle();
    window->close();
    dialogs.verify();
    // Looks for single entries rather than the whole text, since the two cases reach this point by
    // different ways.
    EXPECT_NE(user.read("Settings.ini").find(Setting("HeadshotFolder", heads)), std::string::npos);
    EXPECT_NE(user.read("Settings.ini").find(Setting("LastFolder", news)), std::string::npos);
    // The file beside the program must be just as it was, or still absent.
    EXPECT_EQ(program.exists("Settings.ini") ? settingsText() : "", besideBefore);

    // No message and no question the second time: everything comes from the user's folder.
    frmMain& next = start();
    EXPECT_EQ(headshotFolder(next), FromCorePath(heads));
    EXPECT_EQ(shownFolder(next), FromCorePath(news));
}

INSTANTIATE_TEST_SUITE_P(ProgramFolder, SettingsInTheUserFolder,
                         ::testing::Values(Unwritable::ReadOnlyFile,
                                           Unwritable::FolderTakesNoNewFile),
                         [](const auto& info) {
                             return info.param == Unwritable::ReadOnlyFile
                                        ? std::string("ReadOnlySettingsFile")
                                        : std::string("FolderTakesNoNewFile");
                         });

}  // namespace
