// The floor for the start-up benchmark: a bare Qt window of Lunetra's size, started and shown
// the way Lunetra is, and reporting its first paint the same way. Not a benchmark itself.
#include <QApplication>
#include <QLabel>
#include <QWidget>

#include "app/ready_report.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Floor"));
    window.setFixedSize(939, 493);
    // With --text the window shows one line of text, and so pays for loading the system's
    // fonts as every window with a caption does.
    if (app.arguments().contains(QStringLiteral("--text"))) {
        auto* label = new QLabel(QStringLiteral("A bare window with one line of text"), &window);
        label->move(10, 10);
    }
    ReadyReport readyReport(window);
    window.show();
    return QApplication::exec();
}
