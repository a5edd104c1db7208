// The memory bound of the whole process, on a folder made to cost memory: 24-megapixel photos
// padded with comment and application segments of tens of megabytes, progressive photos of
// hundreds of scans, headers claiming 65,500 x 65,500 pixels, each with a headshot as costly.
// Stepping through it in the window and in the compare view, at a human pace and faster than
// the photos decode: the peak resident memory of the process against the bound the README
// states, and how many photos were told as too large to show. Makes its own photos.
#include <malloc.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "bench/photo_bench.h"
#include "compare/compare_view.h"
#include "tests/support/test_images.h"
#include "window/main_window.h"

namespace {

using namespace bench;

// What the README states for the whole process: the pictures' budget, and the program itself
// (Qt, its fonts and plug-ins, the window) beside it.
constexpr double kBoundMegabytes = 768;
constexpr int kEntries = 24;

double Megabytes(long kilobytes) {
    return kilobytes / 1024.0;
}

struct Walk {
    std::vector<double> steps;  // milliseconds
    double peakMegabytes = 0;
};

void Report(const char* how, const Walk& walk) {
    std::printf(
        "   %-44s steps median %7.1f ms, worst %7.1f ms; peak resident %5.0f MB: ratio "
        "to the bound %.2f (goal at most 1)\n",
        how, Median(walk.steps), *std::max_element(walk.steps.begin(), walk.steps.end()),
        walk.peakMegabytes, walk.peakMegabytes / kBoundMegabytes);
}

}  // namespace

int main(int argc, char* argv[]) {
    QTemporaryDir root;
    UseFullHdScreen(root.path());
    QApplication app(argc, argv);
    const auto folder = [&](const char* name) {
        QDir().mkpath(root.filePath(name));
        return root.filePath(name);
    };
    const QString program = folder("program");
    const QString originals = folder("originals");

    std::printf("making photos...\n");
    std::fflush(stdout);
    constexpr qsizetype kMegabyte = 1 << 20;
    const QString kinds[] = {originals + "/comments.jpg", originals + "/scans.jpg",
                             originals + "/huge.jpg", originals + "/applications.jpg",
                             originals + "/photo.jpg"};
    WriteFile(kinds[0], testing_support::PaddedJpeg(CameraPhotoBytes(6000, 4000, 1, 6), 0xfe,
                                                    60 * kMegabyte));
    WriteFile(kinds[1], testing_support::HundredsOfScansJpeg(PhotoLike(4000, 3000, 2)));
    WriteFile(kinds[2], testing_support::BadPictureBytes(testing_support::BadPicture::HugeJpeg));
    WriteFile(kinds[3],
              testing_support::PaddedJpeg(PhotoBytes(4000, 6000, 3), 0xe4, 40 * kMegabyte));
    WritePhoto(kinds[4], 6000, 4000, 4);
    // Hard links, so that the disk holds little while the program sees files of their own; each
    // photo's headshot is of the next kind. Two such folders, so that the second is stepped
    // through with nothing of it decoded yet.
    const QString walks[] = {folder("new"), folder("new2")};
    const QString heads[] = {folder("heads"), folder("heads2")};
    for (int i = 0; i < kEntries; ++i) {
        const QString name = QStringLiteral("photo%1.jpg").arg(i, 3, 10, QLatin1Char('0'));
        for (int copy = 0; copy < 2; ++copy) {
            std::filesystem::create_hard_link(kinds[i % 5].toStdString(),
                                              (walks[copy] + "/" + name).toStdString());
            std::filesystem::create_hard_link(kinds[(i + 1) % 5].toStdString(),
                                              (heads[copy] + "/" + name).toStdString());
        }
    }
    malloc_trim(0);

    ShownWindow started(program, heads[0], walks[0]);
    frmMain& window = started.window;
    ui(window).FileListImages->setPath(walks[0]);
    window.WaitForIdle();  // the list is read on the session's workers
    const long before = MemoryKilobytes("VmRSS:");

    // In the window, with the arrow key's handling: each step waits for its pair, then rests.
    Walk windowPaced;
    int told = 0;  // pictures whose box tells why they cannot be shown
    ResetPeakMemory();
    for (int row = 0; row < kEntries; ++row) {
        windowPaced.steps.push_back(TimedStep(window, row));
        told += (ui(window).picNew->hasPicture() ? 0 : 1) +
                (ui(window).picExisting->hasPicture() ? 0 : 1);
        Pause(300);
    }
    windowPaced.peakMegabytes = Megabytes(MemoryKilobytes("VmHWM:"));
    // As a held arrow key steps, 30 steps a second without waiting for the pairs, through the
    // folder not yet seen; the step's time is its handling alone.
    ChooseHeadshotFolder(window, started.dialogs, heads[1]);
    ui(window).FileListImages->setPath(walks[1]);
    window.WaitForIdle();  // the list is read on the session's workers
    Walk windowHeld;
    ResetPeakMemory();
    for (int row = 0; row < kEntries; ++row) {
        ui(window).FileListImages->setCurrentRow(row);
        QElapsedTimer timer;
        timer.start();
        window.FileListImages_Click();
        windowHeld.steps.push_back(Milliseconds(timer));
        Pause(33);
    }
    window.WaitForPair();
    windowHeld.peakMegabytes = Megabytes(MemoryKilobytes("VmHWM:"));

    // In the compare view, with its Down key: each step once the view is quiet, fitted and at
    // 1:1, then a step every 60 ms.
    const auto inView = [&](bool sharp, int pauseMs) {
        ui(window).FileListImages->setCurrentRow(0);
        window.FileListImages_Click();
        window.WaitForPair();
        window.ShowCompareView();
        compare::CompareView& view = *window.compareView();
        QTest::keyClick(&view, sharp ? Qt::Key_1 : Qt::Key_0);
        Walk walked;
        ResetPeakMemory();
        const auto quiet = [&] { return view.renditions().decodesUnderWay() == 0; };
        for (int row = 1; row < kEntries; ++row) {
            QElapsedTimer timer;
            timer.start();
            QTest::keyClick(&view, Qt::Key_Down);
            if (pauseMs > 0) {
                Pause(pauseMs);
            } else if (!WaitFor(quiet)) {
                std::fprintf(stderr, "bench_memory: the compare view never came to rest\n");
                std::exit(1);
            }
            walked.steps.push_back(Milliseconds(timer));
        }
        WaitFor(quiet);
        walked.peakMegabytes = Megabytes(MemoryKilobytes("VmHWM:"));
        QTest::keyClick(&view, Qt::Key_Escape);
        return walked;
    };
    const Walk viewFitted = inView(false, 0);
    const Walk viewSharp = inView(true, 0);
    const Walk viewFast = inView(true, 60);

    std::printf(
        "\nstepping through %d photos and their headshots: 24 MP photos padded with 60 MB of "
        "comments and 40 MB of application data, 12 MP progressive photos of 190 scans, headers "
        "of 65,500 x 65,500 pixels, 24 MP photos (%.0f MB resident before; the bound for the "
        "process %.0f MB):\n",
        kEntries, Megabytes(before), kBoundMegabytes);
    Report("window, a step every 300 ms:", windowPaced);
    Report("window, a step every 33 ms (a held key):", windowHeld);
    Report("compare view fitted, each pair decoded:", viewFitted);
    Report("compare view at 1:1, each pair decoded:", viewSharp);
    Report("compare view at 1:1, a step every 60 ms:", viewFast);
    std::printf("   told as not to be shown in the window, with the reason: %d of %d pictures\n",
                told, 2 * kEntries);
    const double peak =
        std::max({windowPaced.peakMegabytes, windowHeld.peakMegabytes, viewFitted.peakMegabytes,
                  viewSharp.peakMegabytes, viewFast.peakMegabytes});
    std::printf("   peak resident %.0f MB; the bound %.0f MB: %s\n", peak, kBoundMegabytes,
                peak <= kBoundMegabytes ? "kept" : "EXCEEDED");
    return 0;
}
