// A window test: a private program folder (for Settings.ini), scripted dialogs, a recording
// shell, and the real frmMain built on them.
#pragma once

#include <gtest/gtest.h>

#include <QTest>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "files/qt_text.h"
#include "tests/support/qt_printers.h"
#include "tests/support/recording_shell.h"
#include "tests/support/scripted_dialogs.h"
#include "tests/support/temp_folder.h"
#include "tests/support/window_driver.h"
#include "window/main_window.h"

namespace testing_support {

// What the window does on its own time (showing itself, a pair decoded, a copy made) takes as
// long as a loaded machine takes: the tests wait for the thing itself, and give up only on one
// that does not come within minutes.
inline constexpr int kPatienceMs = 180000;
inline bool WaitUntilActive(QWidget& window) {
    return QTest::qWaitForWindowActive(&window, kPatienceMs);
}
inline bool WaitUntilExposed(QWidget& window) {
    return QTest::qWaitForWindowExposed(&window, kPatienceMs);
}

// A line of Settings.ini, "key=value": a path as the file keeps it (UTF-8 text here).
inline std::string Setting(std::string_view key, const std::filesystem::path& value) {
    return std::string(key) + "=" + files::Utf8Of(value);
}
inline std::string Setting(std::string_view key, const std::string& value) {
    return std::string(key) + "=" + value;
}
inline std::string Setting(std::string_view key, const char* value) {
    return std::string(key) + "=" + value;
}

class WindowTest : public ::testing::Test {
protected:
    void TearDown() override {
        window.reset();
        dialogs.verify();
    }

    // Writes Settings.ini from the "key=value" lines of section Main.
    void writeSettings(const std::vector<std::string>& lines) const {
        std::string text = "[Main]";
        for (const std::string& line : lines) {
            text += "\r\n" + line;
        }
        program.write("Settings.ini", text);
    }
    std::string settingsText() const { return program.read("Settings.ini"); }

    // Builds the window and runs its start-up; the dialogs start-up asks must be queued first.
    frmMain& start() {
        window = std::make_unique<frmMain>(services);
        window->Form_Load();
        // The list is read on the session's workers: started as a person finds it, filled.
        window->WaitForIdle();
        return *window;
    }

    // Where the next "Browse Image" starts (a folder and the file name filled in), and whether
    // it lists programs only: asked by clicking it, the dialog cancelled.
    desktop::FileOpenRequest nextBrowse() {
        dialogs.expectOpenFile("Select New Image", std::nullopt);
        window->cbBrowseImage_Click();
        window->WaitForIdle();
        EXPECT_FALSE(dialogs.openRequests.empty());
        return dialogs.openRequests.empty() ? desktop::FileOpenRequest{}
                                            : dialogs.openRequests.back();
    }

    TempFolder program;
    TempFolder user;  // the user's own settings folder
    TempFolder data;
    ScriptedDialogs dialogs;
    RecordingShell shell;
    Services services{dialogs, shell, files::FromCorePath(program.path()),
                      files::FromCorePath(user.path())};
    std::unique_ptr<frmMain> window;
};

// A window test with a folder of headshots and a folder of new photos, both named in
// Settings.ini.
class PairFoldersTest : public WindowTest {
protected:
    void SetUp() override {
        heads = data.folder("heads");
        fresh = data.folder("new");
    }
    // Starts the window on the two folders and shows it.
    frmMain& startShown() {
        writeSettings({Setting("HeadshotFolder", heads), Setting("LastFolder", fresh)});
        frmMain& w = start();
        w.show();
        EXPECT_TRUE(WaitUntilActive(w));
        return w;
    }
    QString newImage(std::string_view name) const {
        return files::FromCorePath(files::JoinPath(fresh, Utf8Path(name)));
    }

    std::filesystem::path heads;
    std::filesystem::path fresh;
};

}  // namespace testing_support
