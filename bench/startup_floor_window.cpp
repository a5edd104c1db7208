// The floor for the start-up benchmark: a bare Qt window of Lunetra's size, started and shown
// the way Lunetra is, and reporting its first paint the same way. Not a benchmark itself.
#include <QApplication>
#include <QWidget>

#include "app/ready_report.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Floor"));
    window.setFixedSize(939, 493);
    ReadyReport readyReport(window);
    window.show();
    return QApplication::exec();
}
