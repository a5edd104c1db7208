/*
 * Builds synthetic photos, drives a real window through them without a person, and reads time and
 * memory figures off the process. The pixels depend only on size and seed, so repeated runs decode
 * the same picture. A caller sets up the screen before the application object exists, writes its
 * photos, constructs the shown window, and then takes steps whose milliseconds go to the median or
 * percentile. Waiting is done by running the event loop on the calling thread, so results queued
 * for the window can arrive meanwhile. The bare decode gives a figure for the JPEG library without
 * the window around it.
 */
#include "bench/photo_bench.h"

#include <cstddef>
#include <cstdio>
// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>

#include <QCoreApplication>
#include <QFile>
#include <QThread>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "tests/support/test_images.h"
#include "tools/jpeg_exif.h"

namespace bench {

void NoDialogs::showError(QWidget*, const QString&, const QString& text) {
    // Counted even when quiet, which silences only the printing.
    ++errors;
    if (!quiet) {
        std::fprintf(stderr, "error: %s\n", qPrintable(text));
    }
}

void NoDialogs::showInformation(QWidget*, const QString&, const QString& text) {
    std::fprintf(stderr, "information: %s\n", qPrintable(text));
}

void UseFullHdScreen(const QString& folder) {
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        return;
    }
    const QString config = folder + "/screen.json";
    QFile file(config);
    file.open(QIODevice::WriteOnly);
    file.write(R"({"screens": [{"name": "bench", "x": 0, "y": 0, "width": 1920,
        "height": 1080, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    file.close();
    // Qt reads this variable when the application object is constructed, and the configuration
    // file with it, so both must be in place by then.
    qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).toUtf8());
}

void ChooseHeadshotFolder(frmMain& window, NoDialogs& dialogs, const QString& folder) {
    dialogs.folderChosen = folder;
    window.cbSetHeadshotFolder_Click();
    // Cleared so that a later folder picker again answers as if nothing was chosen.
    dialogs.folderChosen.clear();
}

double Milliseconds(const QElapsedTimer& timer) {
    return timer.nsecsElapsed() / 1e6;
}

double TimedStep(frmMain& window, int row) {
    // The row is selected before the timer starts, so the figure covers the click handling, the
    // wait for the pair and the painting. repaint() paints at once, where update() would only
    // queue it.
    ui(window).FileListImages->setCurrentRow(row);
    QElapsedTimer timer;
    timer.start();
    window.FileListImages_Click();
    window.WaitForPair();
    ui(window).picNew->repaint();
    ui(window).picExisting->repaint();
    return Milliseconds(timer);
}

// Needs at least one value. An even count averages the middle two: 1, 2, 3, 4 gives 2.5.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

QImage PhotoLike(int width, int height, int seed) {
    QImage image(width, height, QImage::Format_RGB32);
    // The waves are worked out once per column and row, leaving only a sum for each pixel; the
    // seed shifts their phase.
    std::vector<double> column(width), row(height);
    for (int x = 0; x < width; ++x)
        column[x] = std::sin((x + seed * 31) / 53.0) * 50;
    for (int y = 0; y < height; ++y)
        row[y] = std::cos((y + seed * 17) / 71.0) * 50;
    // State of a xorshift generator, which must not be zero or it would stay zero.
    quint32 noise = 2463534242u + seed;
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            noise ^= noise << 13;
            noise ^= noise >> 17;
            noise ^= noise << 5;
            // Grain runs from -10 to 10 and base from 28 to 228, so red stays within 18 to 238 and
            // the clamps are only a guard.
            const int grain = static_cast<int>(noise % 21) - 10;
            const int base = 128 + static_cast<int>(column[x] + row[y]);
            line[x] =
                qRgb(std::clamp(base + grain, 0, 255), std::clamp(base / 2 + 60 + grain, 0, 255),
                     std::clamp(200 - base / 2 + grain, 0, 255));
        }
    }
    return image;
}

QByteArray PhotoBytes(int width, int height, int seed, int orientation) {
    return testing_support::JpegBytes(PhotoLike(width, height, seed), orientation, 90);
}

QByteArray CameraPhotoBytes(int width, int height, int seed, int orientation) {
    const QImage photo = PhotoLike(width, height, seed);
    // The JPEG is made with orientation 0 because the orientation goes in with the thumbnail; 0
    // becomes 1, the EXIF value for upright.
    return jpeg_exif::WithThumbnail(testing_support::JpegBytes(photo, 0, 90),
                                    jpeg_exif::CameraThumbnail(photo),
                                    orientation == 0 ? 1 : orientation);
}

QByteArray WithComment(const QByteArray& jpeg, const QByteArray& comment) {
    QByteArray segment("\xff\xfe", 2);
    // A segment's length counts its own two bytes but not the marker, high byte first: a 300-byte
    // comment gives 302, stored as 01 2E. The comment can thus be at most 65,533 bytes.
    const qsizetype length = comment.size() + 2;
    segment.append(static_cast<char>(length >> 8)).append(static_cast<char>(length & 0xff));
    return jpeg.left(2) + segment + comment + jpeg.mid(2);
}

void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "could not write %s\n", qPrintable(path));
        std::exit(1);
    }
}

void Pause(int milliseconds) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // Sleeps briefly so that waiting does not keep a core busy beside the decoding threads.
        QThread::msleep(1);
    }
}

namespace {

// Hands back the program folder so that the settings can be written inside the member initializer,
// before the window is constructed.
const QString& WrittenSettings(const QString& program, const QString& heads, const QString& fresh) {
    WriteFile(program + "/Settings.ini",
              QStringLiteral("[Main]\r\nHeadshotFolder=%1\r\nLastFolder=%2\r\n")
                  .arg(heads, fresh)
                  .toUtf8());
    return program;
}

QByteArray ReadFile(const QString& path) {
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

}  // namespace

ShownWindow::ShownWindow(const QString& program, const QString& heads, const QString& fresh)
    : services{dialogs, shell, WrittenSettings(program, heads, fresh), {}}, window(services) {
    window.Form_Load();
    window.WaitForIdle();  // start-up looks at its folders on the session's workers
    window.show();
    Pause(50);
}

// Takes the value at share times count without averaging, capped at the last: a share of 0.5 of 1,
// 2, 3, 4 gives 3. Needs at least one value.
double Percentile(std::vector<double> values, double share) {
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<size_t>(share * values.size()))];
}

std::vector<double> Repeat(int times, const std::function<void()>& run) {
    std::vector<double> figures;
    for (int i = 0; i < times; ++i) {
        QElapsedTimer timer;
        timer.start();
        run();
        figures.push_back(Milliseconds(timer));
    }
    return figures;
}

void ResetPeakMemory() {
    // The temporary stream is closed at the end of the statement, so the reset is done before the
    // caller goes on.
    std::ofstream("/proc/self/clear_refs") << "5";
}

long MemoryKilobytes(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0) {
            // The field name must include its colon; the extra one skips the tab, and stol stops
            // before the unit.
            return std::stol(line.substr(std::strlen(field) + 1));
        }
    }
    return -1;
}

void WritePhoto(const QString& path, int width, int height, int seed, int orientation) {
    WriteFile(path, PhotoBytes(width, height, seed, orientation));
}

bool WaitFor(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    // A condition that already holds returns true without running any events.
    while (!done()) {
        if (timer.elapsed() > timeoutMs) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    return true;
}

int DctDenominator(QSize stored, QSize target) {
    int denominator = 1;
    // Both sides must still cover the target: 6000 x 4000 for 1000 x 700 passes 1/2 and 1/4, but
    // 1/8 would be 750 wide, so the answer is 4.
    while (denominator < 8 && stored.width() / (denominator * 2) >= target.width() &&
           stored.height() / (denominator * 2) >= target.height()) {
        denominator *= 2;
    }
    return denominator;
}

void BareDecode(const QString& path, int denominator) {
    const QByteArray bytes = ReadFile(path);
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    // The decoder reads straight from these bytes without copying them, so they must live until it
    // is finished.
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.constData()),
                 static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    // Scale and colour format take effect only if set after the header is read and before
    // decompression starts, which also fixes the output size used for the buffer below.
    info.scale_num = 1;
    info.scale_denom = static_cast<unsigned>(denominator);
    info.out_color_space = JCS_EXT_BGRX;
    jpeg_start_decompress(&info);
    std::vector<unsigned char> pixels(size_t(info.output_width) * info.output_height * 4);
    while (info.output_scanline < info.output_height) {
        // Each call advances output_scanline, which both places the next row and ends the loop.
        JSAMPROW line = pixels.data() + size_t(info.output_scanline) * info.output_width * 4;
        jpeg_read_scanlines(&info, &line, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
}

}  // namespace bench
