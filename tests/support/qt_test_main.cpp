// The main of the window tests: one offscreen QApplication for the whole test program, which
// ends as the program does.
#include <gtest/gtest.h>

#include <QApplication>

#include "desktop/process_end.h"

namespace {

int RunTests(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

}  // namespace

int main(int argc, char* argv[]) {
    desktop::EndProcess(RunTests(argc, argv));
}
