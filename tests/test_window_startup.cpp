// Start-up, shut-down and the window itself: what the settings restore, what closing stores, and
// the controls a user sees.
#include <QCloseEvent>
#include <QDir>
#include <QTest>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

#include "files/paths.h"
#include "tests/support/failing_files.h"
#include "tests/support/window_fixture.h"
#include "window/layout.h"

namespace {

using files::FromUtf8;
using testing_support::WindowTest;

const QString kHeadshotPrompt = QStringLiteral("Set folder for existing headshots:");

class Startup : public WindowTest {
protected:
    // A settings file whose headshot folder exists, so that start-up asks nothing.
    void writeSettingsWith(std::vector<std::string> lines) {
        lines.insert(lines.begin(), "HeadshotFolder=" + heads);
        writeSettings(lines);
    }
    std::string heads = data.folder("heads");
};

TEST_F(Startup, FirstStartAsksForTheHeadshotFolderAndStoresItThenAskOnDelete) {
    dialogs.expectPickFolder(kHeadshotPrompt, FromUtf8(heads));
    frmMain& w = start();

    EXPECT_EQ(w.windowTitle(), "Lunetra v0.0.1");
    EXPECT_EQ(w.headshotFolder, FromUtf8(heads));
    ASSERT_EQ(dialogs.pickerOwners.size(), 1U);
    EXPECT_EQ(dialogs.pickerOwners[0], nullptr);  // comes up on its own, before the window
    EXPECT_EQ(settingsText(), "[Main]\r\nHeadshotFolder=" + heads + "\r\nAskOnDelete=-1");
    EXPECT_EQ(w.checkNoResizeLeft->Value(), 0);
    EXPECT_EQ(w.checkNoResizeRight->Value(), 0);
    EXPECT_EQ(w.checkAlsoCopyTo->Value(), 0);
    EXPECT_TRUE(w.textCopyFolder->text().isEmpty());
    EXPECT_TRUE(w.labelImageCount->text().isEmpty());
    EXPECT_EQ(w.FileListImages->Path(), QDir::currentPath());
    EXPECT_TRUE(w.newImageName.isEmpty());
    EXPECT_TRUE(w.newImageFolder.isEmpty());
}

// A Settings.ini that is a FIFO: start-up reads nothing from it, never waiting for a writer, asks
// for the headshot folder as on a first start, and leaves the FIFO as it was.
TEST_F(Startup, ASettingsFileThatIsAFifoDoesNotHoldUpTheStart) {
    std::string whyNot;
    const std::string fifo = testing_support::MakeNotAFile(program.file("Settings.ini"),
                                                           testing_support::NotAFile::Fifo, whyNot);
    if (fifo.empty()) {
        GTEST_SKIP() << whyNot;
    }
    // Should start-up wait on the FIFO after all, it is let go after a generous while, again and
    // again, and the test fails rather than hangs.
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    std::atomic<bool> waited{false};
    std::thread watchdog([&] {
        std::unique_lock lock(mutex);
        if (finished.wait_for(lock, std::chrono::seconds(60), [&] { return done; })) {
            return;
        }
        while (!finished.wait_for(lock, std::chrono::milliseconds(10), [&] { return done; })) {
            waited = testing_support::ReleaseFifoReader(fifo) || waited;
        }
    });
    dialogs.expectPickFolder(kHeadshotPrompt, FromUtf8(heads));
    frmMain& w = start();
    {
        const std::lock_guard lock(mutex);
        done = true;
    }
    finished.notify_one();
    watchdog.join();

    EXPECT_FALSE(waited) << "start-up waited for a writer on the FIFO";
    EXPECT_EQ(w.headshotFolder, FromUtf8(heads));
    EXPECT_TRUE(std::filesystem::is_fifo(files::ToPath(fifo)));
}

TEST_F(Startup, CancelledFirstPickerStoresAnEmptyFolderAndGoesOn) {
    dialogs.expectPickFolder(kHeadshotPrompt, QString());
    frmMain& w = start();
    EXPECT_TRUE(w.headshotFolder.isEmpty());
    EXPECT_EQ(settingsText(), "[Main]\r\nHeadshotFolder=\r\nAskOnDelete=-1");
}

TEST_F(Startup, ClosingAfterAFirstStartAddsTheShutDownKeysInOrder) {
    dialogs.expectPickFolder(kHeadshotPrompt, FromUtf8(heads));
    start().close();
    EXPECT_EQ(settingsText(),
              "[Main]\r\nHeadshotFolder=" + heads +
                  "\r\nAskOnDelete=-1\r\nNoResizeImageLeft=0\r\nNoResizeImageRight=0"
                  "\r\nLastFolder=\r\nCheckAlsoCopy=0");
}

TEST_F(Startup, StoredValuesAreRestored) {
    const std::string news = data.folder("new");
    data.write("new/a.jpg", "a");
    data.write("new/b.JPG", "b");
    data.write("new/c.png", "c");
    data.write("new/.hidden.jpg", "h");
    const std::string extra = data.folder("extra");
    writeSettingsWith({"AdditionalCopyFolder=" + extra, "NoResizeImageLeft=1",
                       "NoResizeImageRight=2", "LastFolder=" + news, "AskOnDelete=0"});
    frmMain& w = start();

    EXPECT_EQ(w.headshotFolder, FromUtf8(heads));
    EXPECT_EQ(w.additionalCopyFolder, FromUtf8(extra));
    EXPECT_EQ(w.textCopyFolder->text(), FromUtf8(extra));
    EXPECT_EQ(w.checkNoResizeLeft->Value(), 1);
    EXPECT_EQ(w.checkNoResizeRight->Value(), 2);
    EXPECT_EQ(w.checkNoResizeRight->checkState(), Qt::PartiallyChecked);
    EXPECT_EQ(w.newImageFolder, FromUtf8(news));
    EXPECT_EQ(w.FileListImages->Path(), FromUtf8(news));
    EXPECT_EQ(w.labelImageCount->text(), "2 Images");
    EXPECT_EQ(w.FileListImages->List(0), "a.jpg");
    EXPECT_EQ(w.FileListImages->List(1), "b.JPG");
    EXPECT_EQ(w.CMD.FileName, FromUtf8(files::JoinPath(news, "*.jpg")));
    EXPECT_FALSE(w.askOnDelete);
    EXPECT_NE(settingsText().find("\r\nAskOnDelete=0"), std::string::npos);
}

TEST_F(Startup, ARemovedLastFolderLeavesTheCountEmptyAndIsStoredEmpty) {
    writeSettingsWith({"LastFolder=" + data.file("gone")});
    frmMain& w = start();
    EXPECT_TRUE(w.newImageFolder.isEmpty());
    EXPECT_TRUE(w.labelImageCount->text().isEmpty());
    EXPECT_EQ(w.FileListImages->Path(), QDir::currentPath());
    w.close();
    EXPECT_NE(settingsText().find("\r\nLastFolder=\r\n"), std::string::npos);
}

TEST_F(Startup, AStoredHeadshotFolderThatIsGoneIsAskedForAgain) {
    writeSettings({"HeadshotFolder=" + data.file("gone")});
    const std::string other = data.folder("other");
    dialogs.expectPickFolder(kHeadshotPrompt, FromUtf8(other));
    EXPECT_EQ(start().headshotFolder, FromUtf8(other));
}

struct StoredState {
    const char* stored;
    int expected;
};

class StoredCheckStates : public Startup, public ::testing::WithParamInterface<StoredState> {};

TEST_P(StoredCheckStates, OutOfRangeOrNonNumericFallBackToUnchecked) {
    writeSettingsWith({std::string("NoResizeImageLeft=") + GetParam().stored});
    EXPECT_EQ(start().checkNoResizeLeft->Value(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Values, StoredCheckStates,
                         ::testing::Values(StoredState{"0", 0}, StoredState{"1", 1},
                                           StoredState{"2", 2}, StoredState{"3", 0},
                                           StoredState{"-1", 0}, StoredState{"", 0},
                                           StoredState{"yes", 0}, StoredState{"1x", 0}));

struct StoredAsk {
    const char* stored;  // nullptr: no key at all
    bool ask;
    const char* storedBack;
};

class StoredAskOnDelete : public Startup, public ::testing::WithParamInterface<StoredAsk> {};

TEST_P(StoredAskOnDelete, IsReadAsATruthAndStoredBackAsMinusOneOrZero) {
    if (GetParam().stored != nullptr) {
        writeSettingsWith({std::string("AskOnDelete=") + GetParam().stored});
    } else {
        writeSettingsWith({});
    }
    EXPECT_EQ(start().askOnDelete, GetParam().ask);
    EXPECT_NE(settingsText().find(std::string("\r\nAskOnDelete=") + GetParam().storedBack),
              std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Values, StoredAskOnDelete,
                         ::testing::Values(StoredAsk{nullptr, true, "-1"},
                                           StoredAsk{"1", true, "-1"}, StoredAsk{"-1", true, "-1"},
                                           StoredAsk{"0", false, "0"}, StoredAsk{"", true, "-1"},
                                           StoredAsk{"no", true, "-1"}));

TEST_F(Startup, ClosingStoresTheFourKeysEvenWhenNothingChanged) {
    const std::string news = data.folder("new");
    writeSettingsWith({"NoResizeImageLeft=2", "LastFolder=" + news, "CheckAlsoCopy=0"});
    frmMain& w = start();
    w.checkNoResizeRight->click();
    w.close();
    EXPECT_EQ(settingsText(), "[Main]\r\nHeadshotFolder=" + heads +
                                  "\r\nNoResizeImageLeft=2\r\nLastFolder=" + news +
                                  "\r\nCheckAlsoCopy=0\r\nAskOnDelete=-1\r\nNoResizeImageRight=1");
}

TEST_F(Startup, SetHeadshotFolderCancelledForgetsTheFolder) {
    writeSettingsWith({});
    frmMain& w = start();
    dialogs.expectPickFolder(kHeadshotPrompt, QString());
    QTest::mouseClick(w.cbSetHeadshotFolder, Qt::LeftButton);
    EXPECT_TRUE(w.headshotFolder.isEmpty());
    EXPECT_NE(settingsText().find("[Main]\r\nHeadshotFolder=\r\n"), std::string::npos);
}

TEST_F(Startup, AClickCyclesACheckBoxBetweenCheckedAndUncheckedOnly) {
    writeSettingsWith({"NoResizeImageLeft=2"});
    frmMain& w = start();
    w.checkNoResizeLeft->click();
    EXPECT_EQ(w.checkNoResizeLeft->Value(), 1);
    w.checkNoResizeLeft->click();
    EXPECT_EQ(w.checkNoResizeLeft->Value(), 0);
    w.checkNoResizeLeft->click();
    EXPECT_EQ(w.checkNoResizeLeft->Value(), 1);
}

// The window as laid out: every control by name, kind and caption, where the layout puts it.
struct Control {
    const char* name;
    const char* caption;  // nullptr: no caption to check
    TwipRect twips;
};

class Layout : public Startup, public ::testing::WithParamInterface<Control> {};

TEST_P(Layout, ControlStandsWhereTheLayoutPutsIt) {
    writeSettingsWith({});
    frmMain& w = start();
    const Control& control = GetParam();
    auto* widget = w.findChild<QWidget*>(QString::fromLatin1(control.name));
    ASSERT_NE(widget, nullptr) << control.name;
    EXPECT_EQ(widget->geometry(), ToPixels(control.twips)) << control.name;
    if (control.caption != nullptr) {
        EXPECT_EQ(widget->property("text").toString(), QString::fromUtf8(control.caption));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Controls, Layout,
    ::testing::Values(Control{"picExisting", nullptr, kPicExisting},
                      Control{"picNew", nullptr, kPicNew},
                      Control{"cbBrowseImage", "Browse Image", kBrowseImage},
                      Control{"cbCopyImage", "<< Copy Image", kCopyImage},
                      Control{"FileListImages", nullptr, kFileList},
                      Control{"cbEditImage", "Edit Right Image", kEditImage},
                      Control{"cbReload", "Reload Image", kReload},
                      Control{"cbSetHeadshotFolder", "Set Headshot Folder", kSetHeadshotFolder},
                      Control{"labelImageSizeExisting", "", kSizeExisting},
                      Control{"labelImageSizeNew", "", kSizeNew},
                      Control{"checkNoResizeLeft", "Do not resize", kNoResizeLeft},
                      Control{"checkAlsoCopyTo", "also copy to...", kAlsoCopyTo},
                      Control{"textCopyFolder", "", kCopyFolder},
                      Control{"checkNoResizeRight", "", kNoResizeRight},
                      Control{"cbOpenImage", "Open Right Image", kOpenImage},
                      Control{"labelImageCount", "", kImageCount},
                      Control{"cbRemoveIdenticals", "Remove Identical Files", kRemoveIdenticals},
                      Control{"cbNoAvailableImage", "Highlight completely new images",
                              kNoAvailableImage}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Startup, TheWindowHasAFixedSizeACloseBoxAndNoMinimiseOrMaximise) {
    writeSettingsWith({});
    frmMain& w = start();
    w.show();
    EXPECT_EQ(w.size(), QSize(939, 493));
    EXPECT_EQ(w.minimumSize(), w.maximumSize());
    const Qt::WindowFlags flags = w.windowFlags();
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(w.windowIcon().isNull());
    EXPECT_TRUE(w.textCopyFolder->isReadOnly());
    EXPECT_FALSE(w.cbNoAvailableImage->isVisible());
    EXPECT_TRUE(w.cbRemoveIdenticals->isVisible());
}

TEST_F(Startup, TabMovesThroughTheControlsInTheirOrder) {
    writeSettingsWith({});
    frmMain& w = start();
    const QList<QWidget*> order = {w.cbBrowseImage,      w.cbCopyImage,     w.FileListImages,
                                   w.cbEditImage,        w.cbReload,        w.cbSetHeadshotFolder,
                                   w.checkNoResizeLeft,  w.checkAlsoCopyTo, w.textCopyFolder,
                                   w.checkNoResizeRight, w.cbOpenImage,     w.cbRemoveIdenticals};
    // The next control that Tab reaches: the next in the focus chain that takes Tab focus.
    const auto nextTabStop = [&w](QWidget* from) {
        QWidget* next = from->nextInFocusChain();
        while (next != from && (!(next->focusPolicy() & Qt::TabFocus) || !next->isVisibleTo(&w))) {
            next = next->nextInFocusChain();
        }
        return next;
    };
    for (qsizetype i = 0; i + 1 < order.size(); ++i) {
        EXPECT_EQ(nextTabStop(order[i]), order[i + 1]) << order[i]->objectName().toStdString();
    }
}

}  // namespace
