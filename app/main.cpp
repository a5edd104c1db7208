// Lunetra: keeps a folder of headshots up to date from a folder of new photos.
#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QScreen>
#include <QStandardPaths>
#include <QThreadPool>

#include "app/command_line.h"
#include "app/ready_report.h"
#include "desktop/console.h"
#include "desktop/dialogs.h"
#include "desktop/process_end.h"
#include "desktop/program_arguments.h"
#include "desktop/shell.h"
#include "window/main_window.h"

namespace {

QString SettingsRule() {
    const QString userFolder = QDir::toNativeSeparators(
        QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation));
    return QStringLiteral(
               "Settings are kept in Settings.ini beside the program; where the program's folder "
               "cannot be written (an installed program), in %1.")
        .arg(QDir::toNativeSeparators(userFolder + QStringLiteral("/Settings.ini")));
}

int Run(int argc, char* argv[]) {
    QCoreApplication::setApplicationName(QStringLiteral("Lunetra"));
    // Help, version and a wrong option need no display: they are answered before Qt starts one.
    const CommandLine commandLine =
        ParseCommandLine(desktop::ProgramArguments(argc, argv), SettingsRule());
    switch (commandLine.action) {
        case CommandLine::Action::PrintHelp:
        case CommandLine::Action::PrintVersion:
            desktop::PrintToConsole(desktop::ConsoleStream::Output, commandLine.text);
            return 0;
        case CommandLine::Action::Refuse:
            desktop::PrintToConsole(desktop::ConsoleStream::Error, commandLine.text + u'\n');
            return kUsageError;
        case CommandLine::Action::Run:
            break;
    }

    QApplication app(argc, argv);
    QGuiApplication::setDesktopFileName(QStringLiteral(LUNETRA_APP_ID));
    // Loading the system's font list takes a good part of start-up; the font database may be
    // filled from any thread, so a worker does it while the window is built.
    QThreadPool::globalInstance()->start([] { QFontDatabase::families(); });

    desktop::QtDialogs dialogs;
    desktop::DesktopShell shell;
    Services services{dialogs, shell, QCoreApplication::applicationDirPath(),
                      QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation)};

    frmMain window(services);
    // A path given on the command line is opened once start-up has looked at the stored
    // folders (which comes after the window shows), so that the last folder's listing cannot
    // take the place of the path's, and a message about the path has the window behind it.
    window.Form_Load([&window, path = commandLine.path] {
        if (!path.isEmpty()) {
            window.OpenPath(path);
        }
    });
    // On the screen the user is working on: the one that holds the mouse pointer.
    const QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (screen == nullptr) {
        screen = QGuiApplication::primaryScreen();
    }
    if (screen != nullptr) {
        window.PlaceOn(screen->availableGeometry());
    }
    // Tells the benchmark and the end-to-end test when the window is up (LUNETRA_REPORT_READY).
    ReadyReport readyReport(window);
    window.show();
    return QApplication::exec();
}

}  // namespace

// Everything of the program's own (the window, the session's workers, the picture service, the
// application) has ended and been written when Run returns.
int main(int argc, char* argv[]) {
    desktop::EndProcess(Run(argc, argv));
}
