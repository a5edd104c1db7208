// With LUNETRA_REPORT_READY set, a program prints "lunetra: ready" on its standard output once
// its window has been painted for the first time. The start-up benchmark and the end-to-end test
// wait for that line; without the variable nothing changes.
#pragma once

#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <cstdio>

class ReadyReport : public QObject {
public:
    explicit ReadyReport(QWidget& window) : window_(window) {
        if (qEnvironmentVariableIsSet("LUNETRA_REPORT_READY")) {
            window_.installEventFilter(this);
        }
    }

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
