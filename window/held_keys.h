// Which presses of a key are the repeats of a key held down, judged from the input stream itself
// rather than from the flag Qt sets: an X server sends a held key's repeats as release and press
// pairs with one time stamp, which Qt's xcb back end flags only when the press is already queued
// as it reads the release; Wayland and Windows flag their repeats.
#pragma once

#include <QHash>
#include <QObject>

class QKeyEvent;

class HeldKeys : public QObject {
public:
    // Sees every key release of the application, wherever the focus is meanwhile: a dialog that
    // comes up while the key is held takes its releases. A key is taken as released when its
    // release cannot come: another program took the keyboard, or a modal box blocks the window.
    explicit HeldKeys(QObject* parent = nullptr);
    ~HeldKeys() override;

    // Whether the press is a repeat: flagged so, or the key has not been released since it was
    // last pressed, or it is released and pressed again at one and the same moment. Asked once
    // for each press.
    bool isRepeat(const QKeyEvent& press);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Key {
        bool down = false;
        bool released = false;
        quint64 releasedAt = 0;
    };
    QHash<int, Key> keys_;
};
