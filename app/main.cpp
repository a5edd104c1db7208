// Lunetra: keeps a folder of headshots up to date from a folder of new photos.
#include <QApplication>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QScreen>
#include <QThreadPool>

#include "app/ready_report.h"
#include "desktop/dialogs.h"
#include "desktop/shell.h"
#include "window/main_window.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Lunetra"));
    // Loading the system's font list takes a good part of start-up; the font database may be
    // filled from any thread, so a worker does it while the window is built.
    QThreadPool::globalInstance()->start([] { QFontDatabase::families(); });

    desktop::QtDialogs dialogs;
    desktop::DesktopShell shell;
    Services services{dialogs, shell, QCoreApplication::applicationDirPath()};

    frmMain window(services);
    window.Form_Load();
    // Centred on the screen when it first shows.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = window.frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        window.move(frame.topLeft());
    }
    // Tells the benchmark and the end-to-end test when the window is up (LUNETRA_REPORT_READY).
    ReadyReport readyReport(window);
    window.show();
    return QApplication::exec();
}
