#include "window/held_keys.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>

HeldKeys::HeldKeys(QObject* parent) : QObject(parent) {
    QCoreApplication::instance()->installEventFilter(this);
}

HeldKeys::~HeldKeys() {
    QCoreApplication::instance()->removeEventFilter(this);
}

bool HeldKeys::isRepeat(const QKeyEvent& press) {
    Key& key = keys_[press.key()];
    // A time stamp of 0 is none: events made by a program rather than by a keyboard.
    const bool sameMoment =
        key.released && press.timestamp() != 0 && press.timestamp() == key.releasedAt;
    const bool repeat = press.isAutoRepeat() || key.down || sameMoment;
    key.down = true;
    return repeat;
}

bool HeldKeys::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyRelease) {
        const auto* release = static_cast<const QKeyEvent*>(event);
        // A release flagged as a repeat's leaves the key down.
        if (!release->isAutoRepeat()) {
            const auto found = keys_.find(release->key());
            if (found != keys_.end()) {
                found->down = false;
                found->released = true;
                found->releasedAt = release->timestamp();
            }
        }
    } else if (event->type() == QEvent::WindowBlocked ||
               (event->type() == QEvent::ApplicationStateChange &&
                QGuiApplication::applicationState() != Qt::ApplicationActive)) {
        // A release is never seen while another program has the keyboard, nor while a modal
        // box (the question a Delete asks) blocks the window it goes to.
        for (Key& key : keys_) {
            key.down = false;
        }
    }
    return QObject::eventFilter(watched, event);
}
