// Lunetra: keeps a folder of headshots up to date from a folder of new photos.
#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <cstdio>
#include <optional>

#include "platform/dialogs.h"
#include "platform/shell.h"
#include "window/main_window.h"

namespace {

// With LUNETRA_REPORT_READY set, the program prints "lunetra: ready" on its standard output once
// the window has been painted for the first time, after start-up has filled the list. The
// start-up benchmark and the end-to-end test wait for that line; without the variable nothing
// changes.
class ReadyReport : public QObject {
public:
    explicit ReadyReport(QWidget& window) : window_(window) { window_.installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &window_ && event->type() == QEvent::Paint) {
            window_.removeEventFilter(this);
            // Queued, so that it comes after this paint has been drawn and handed to the screen.
            QTimer::singleShot(0, this, [] {
                std::fputs("lunetra: ready\n", stdout);
                std::fflush(stdout);
            });
        }
        return false;
    }

private:
    QWidget& window_;
};

}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Lunetra"));

    platform::QtDialogs dialogs;
    platform::DesktopShell shell;
    Services services{dialogs, shell, QCoreApplication::applicationDirPath()};

    frmMain window(services);
    window.Form_Load();
    // Centred on the screen when it first shows.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = window.frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        window.move(frame.topLeft());
    }
    std::optional<ReadyReport> readyReport;
    if (qEnvironmentVariableIsSet("LUNETRA_REPORT_READY")) {
        readyReport.emplace(window);
    }
    window.show();
    return QApplication::exec();
}
