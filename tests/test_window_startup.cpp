#include "tests/support/window_fixture.h"

namespace {

using testing_support::WindowTest;

TEST_F(WindowTest, FirstStartAsksForTheHeadshotFolder) {
    const QString heads = platform::FromUtf8(data.folder("heads"));
    dialogs.expectPickFolder("Set folder for existing headshots:", heads);
    frmMain& w = start();
    EXPECT_EQ(w.windowTitle(), "Lunetra v0.0.1");
    EXPECT_EQ(settingsText(), "[Main]\r\nHeadshotFolder=" + data.file("heads") + "\r\nAskOnDelete=-1");
}

}  // namespace
