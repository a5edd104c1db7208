// What the picture benchmarks share: a window that never opens a dialog or a program, photo-like
// pictures for the decoder to work on, and the figures' arithmetic.
#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QImage>
#include <QSize>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "desktop/dialogs.h"
#include "desktop/shell.h"
#include "tests/support/window_driver.h"
#include "window/main_window.h"

namespace bench {

// The window's controls, found as the tests find them.
using testing_support::ui;

// Nobody answers: a benchmark must never open a dialog; an error is printed and counted.
class NoDialogs : public desktop::Dialogs {
public:
    int errors = 0;
    bool quiet = false;  // while bad files are stepped through, their errors are expected
    // The folder the folder picker answers with, as a person would choose it; none unless set.
    QString folderChosen;
    QString pickFolder(QWidget*, const QString&) override { return folderChosen; }
    std::optional<QString> openFile(QWidget*, const desktop::FileOpenRequest&) override {
        return std::nullopt;
    }
    bool askYesNo(QWidget*, const QString&, const QString&, desktop::MessageIcon, const QString&,
                  desktop::DefaultAnswer) override {
        return false;
    }
    void showError(QWidget*, const QString&, const QString& text) override;
    void showInformation(QWidget*, const QString&, const QString& text) override;
    std::unique_ptr<desktop::Progress> showProgress(QWidget*, const QString&) override {
        struct Unseen : desktop::Progress {
            bool report(std::size_t, std::size_t) override { return true; }
        };
        return std::make_unique<Unseen>();
    }
};

class NoShell : public desktop::Shell {
public:
    std::optional<QString> openDocument(const QString&, const desktop::LateFailure&) override {
        return std::nullopt;
    }
    std::optional<QString> startProgram(const QString&, const QStringList&) override {
        return std::nullopt;
    }
};

// The real window, started on a program folder whose Settings.ini names the folder of headshots
// and the folder of new photos, and shown; no dialog is ever answered.
struct ShownWindow {
    ShownWindow(const QString& program, const QString& heads, const QString& fresh);
    NoDialogs dialogs;
    NoShell shell;
    Services services;
    frmMain window;
};

// Sets the window's headshot folder as a person does: "Set Headshot Folder", the folder chosen.
void ChooseHeadshotFolder(frmMain& window, NoDialogs& dialogs, const QString& folder);

// A 1920 x 1080 screen for the offscreen platform (unless another platform is chosen), so that
// the compare view is the size it is on a common desktop; before the application starts.
void UseFullHdScreen(const QString& folder);

double Milliseconds(const QElapsedTimer& timer);
// One step to the entry in the row, as the arrow key's handling makes it, until its pair is
// painted: in milliseconds.
double TimedStep(frmMain& window, int row);
double Median(std::vector<double> values);
double Percentile(std::vector<double> values, double share);
// Milliseconds of each of `times` runs.
std::vector<double> Repeat(int times, const std::function<void()>& run);
// A field of /proc/self/status in kilobytes ("VmRSS:", "VmHWM:").
long MemoryKilobytes(const char* field);
// Starts the peak of resident memory (VmHWM) afresh from what the process holds now.
void ResetPeakMemory();

// A photo-like picture: smooth shapes with fine grain, so that the decoder has as much to do
// as with a camera's picture of a face.
QImage PhotoLike(int width, int height, int seed);
QByteArray PhotoBytes(int width, int height, int seed, int orientation = 0);
// The same as a camera stores it: with a 160 x 120 thumbnail in its EXIF data, black bands
// above and below where the photo is wider than 4:3.
QByteArray CameraPhotoBytes(int width, int height, int seed, int orientation = 0);
// The JPEG with a comment segment (COM) right after its start: the same picture in bytes of
// their own.
QByteArray WithComment(const QByteArray& jpeg, const QByteArray& comment);
// Writes the file or ends the benchmark saying which file could not be written.
void WriteFile(const QString& path, const QByteArray& bytes);
void WritePhoto(const QString& path, int width, int height, int seed, int orientation = 0);
// Runs the event loop for this long.
void Pause(int milliseconds);
// Runs the event loop until `done`; false after `timeoutMs`.
bool WaitFor(const std::function<bool()>& done, int timeoutMs = 60000);

// The DCT scale the JPEG decoder takes for a scaled size: the smallest picture that still
// covers it, down to 1/8.
int DctDenominator(QSize stored, QSize target);
// libjpeg-turbo on its own: read the file, decode at 1/denominator into 32-bit pixels.
void BareDecode(const QString& path, int denominator);

}  // namespace bench
