// The compare view with 24-megapixel pairs on a 1920 x 1080 screen (the offscreen platform):
//  1. opening it: the first (fitted) frame, against two bare decodes at the same DCT scale run
//     side by side;
//  2. stepping to the next pair once it has been decoded ahead, against drawing a decoded pair;
//  3. a frame while panning and zooming at 1:1 and closer, against drawing the visible part of
//     each photo from its full-resolution image;
//  4. memory while stepping through 50 pairs, fitted and at 1:1, and stepping faster than the
//     photos decode.
// Makes its own photos; prints its figures and their ratios to the floors measured here.
#include <QApplication>
#include <QBackingStore>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMouseEvent>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <thread>
#include <vector>

#include "bench/photo_bench.h"
#include "compare/compare_view.h"
#include "window/main_window.h"

namespace {

using namespace bench;
using compare::CompareView;
using compare::Side;

constexpr int kPairs = 50;
// What the README states for the compare view with 24-megapixel pairs.
constexpr long kBoundMegabytes = 600;

bool Idle(const CompareView& view) {
    return view.renditions().decodesUnderWay() == 0;
}

// Both sides drawn, in a frame after `after`.
bool PairDrawn(const CompareView& view, int after) {
    const auto& frame = view.picCompare->lastFrame();
    return frame.number > after && !frame.drawn[0].isEmpty() && !frame.drawn[1].isEmpty();
}

bool BothFull(const CompareView& view) {
    return view.picCompare->shown(Side::Headshot).full && view.picCompare->shown(Side::New).full;
}

void Fail(const char* what) {
    std::fprintf(stderr, "bench_compare: %s\n", what);
    std::exit(1);
}

double Megabytes(long kilobytes) {
    return kilobytes / 1024.0;
}

// The application, timing what the widgets of one window spend painting while it is armed: the
// drawing part of a frame, whatever else the frame costs.
class PaintClock : public QApplication {
public:
    using QApplication::QApplication;
    QWidget* window = nullptr;
    bool armed = false;
    qint64 paintNanoseconds = 0;

    bool notify(QObject* receiver, QEvent* event) override {
        auto* widget = qobject_cast<QWidget*>(receiver);
        if (!armed || event->type() != QEvent::Paint || widget == nullptr ||
            widget->window() != window) {
            return QApplication::notify(receiver, event);
        }
        QElapsedTimer timer;
        timer.start();
        const bool handled = QApplication::notify(receiver, event);
        paintNanoseconds += timer.nsecsElapsed();
        return handled;
    }
};

}  // namespace

int main(int argc, char* argv[]) {
    QTemporaryDir root;
    UseFullHdScreen(root.path());
    PaintClock app(argc, argv);
    const QString program = root.filePath("program");
    const QString originals = root.filePath("originals");
    const QString walk = root.filePath("new");
    const QString walkHeads = root.filePath("heads");
    for (const QString& folder : {program, originals, walk, walkHeads}) {
        QDir().mkpath(folder);
    }

    std::printf("making photos...\n");
    std::fflush(stdout);
    // New photos stand on their side with an EXIF orientation, as phones store portraits; the
    // headshots are upright portraits. Two of each, so that neighbours differ.
    const QString newPhotos[] = {originals + "/new0.jpg", originals + "/new1.jpg"};
    const QString headshots[] = {originals + "/head0.jpg", originals + "/head1.jpg"};
    for (int i = 0; i < 2; ++i) {
        WritePhoto(newPhotos[i], 6000, 4000, 1 + i, 6);
        WritePhoto(headshots[i], 4000, 6000, 3 + i);
    }
    // 50 pairs as hard links, so that the disk holds little while the program sees files of
    // their own.
    for (int i = 0; i < kPairs; ++i) {
        const QString name = QStringLiteral("photo%1.jpg").arg(i, 3, 10, QLatin1Char('0'));
        std::filesystem::create_hard_link(newPhotos[i % 2].toStdString(),
                                          (walk + "/" + name).toStdString());
        std::filesystem::create_hard_link(headshots[(i / 2) % 2].toStdString(),
                                          (walkHeads + "/" + name).toStdString());
    }
    ShownWindow started(program, walkHeads, walk);
    frmMain& window = started.window;
    NoDialogs& dialogs = started.dialogs;
    const long residentBefore = MemoryKilobytes("VmRSS:");

    // 1. Opening the view on a pair, to its first frame; after each opening, its floor: the two
    // bare decodes of the same files at the DCT scale of the renditions the frame drew, so that
    // both are timed under the same load.
    std::vector<double> opened;
    std::vector<double> twoDecodes;
    QSize newRendition;
    QSize headshotRendition;
    int newScale = 1;
    int headshotScale = 1;
    for (int run = 0; run < 11; ++run) {
        const int row = 2 * run;
        ui(window).FileListImages->setCurrentRow(row);
        window.FileListImages_Click();
        window.WaitForPair();
        CompareView* view = window.compareView();
        if (view != nullptr && !WaitFor([&] { return Idle(*view); })) {
            Fail("the decodes of the last run did not end");
        }
        const int before = view != nullptr ? view->picCompare->lastFrame().number : 0;
        QElapsedTimer timer;
        timer.start();
        window.ShowCompareView();
        view = window.compareView();
        if (!WaitFor([&] { return PairDrawn(*view, before); })) {
            Fail("the first frame never came");
        }
        opened.push_back(timer.nsecsElapsed() / 1e6);
        newRendition = view->picCompare->lastFrame().drawn[1];
        headshotRendition = view->picCompare->lastFrame().drawn[0];
        const compare::ComparePair pair = view->pair();
        QTest::keyClick(view, Qt::Key_Escape);
        WaitFor([&] { return Idle(*view); });
        newScale = DctDenominator(QSize(6000, 4000), newRendition.transposed());
        headshotScale = DctDenominator(QSize(4000, 6000), headshotRendition);
        const std::vector<double> floor = Repeat(1, [&] {
            std::thread first([&] { BareDecode(pair.newImage, newScale); });
            std::thread second([&] { BareDecode(pair.headshot, headshotScale); });
            first.join();
            second.join();
        });
        twoDecodes.push_back(floor.front());
    }
    CompareView& view = *window.compareView();
    const QSize area = view.picCompare->size();
    std::printf("\npicture area %dx%d; first-frame renditions: new %dx%d, headshot %dx%d\n",
                area.width(), area.height(), newRendition.width(), newRendition.height(),
                headshotRendition.width(), headshotRendition.height());
    std::printf("1. opening the view on a 24 MP pair, to its first frame: median %6.1f ms\n",
                Median(opened));
    std::printf("   floor: two bare decodes at 1/%d and 1/%d side by side:  median %6.1f ms\n",
                newScale, headshotScale, Median(twoDecodes));
    std::printf("   ratio %.2f (goal at most 1.3)\n", Median(opened) / Median(twoDecodes));

    // 2. Stepping to a pair decoded ahead, against drawing that pair: its pictures, never drawn
    // before, and its labels, painted in the same frame.
    ui(window).FileListImages->setCurrentRow(20);
    window.FileListImages_Click();
    window.WaitForPair();
    window.ShowCompareView();
    app.window = &view;
    std::vector<double> steps;
    std::vector<double> stepsDrawn;
    for (int i = 0; i < 25; ++i) {
        if (!WaitFor([&] { return Idle(view) && PairDrawn(view, 0); })) {
            Fail("the pair and its neighbours did not decode");
        }
        const int before = view.picCompare->lastFrame().number;
        app.paintNanoseconds = 0;
        app.armed = true;
        QElapsedTimer timer;
        timer.start();
        QTest::keyClick(&view, Qt::Key_Down);
        if (!WaitFor([&] { return PairDrawn(view, before); })) {
            Fail("a step never drew its pair");
        }
        steps.push_back(timer.nsecsElapsed() / 1e6);
        app.armed = false;
        stepsDrawn.push_back(app.paintNanoseconds / 1e6);
    }
    std::printf("\n2. a step to the next pair, decoded ahead, to its frame: median %6.2f ms\n",
                Median(steps));
    std::printf("   floor: drawing that pair, its pictures and labels:    median %6.2f ms\n",
                Median(stepsDrawn));
    std::printf("   ratio %.2f (goal at most 1.2)\n", Median(steps) / Median(stepsDrawn));

    // 3. Frames while panning and zooming at 1:1 and closer.
    QTest::keyClick(&view, Qt::Key_1);
    if (!WaitFor([&] { return BothFull(view) && Idle(view); })) {
        Fail("the full resolution never came");
    }
    QWidget* pictures = view.picCompare;
    const QImage* device = dynamic_cast<QImage*>(view.backingStore()->paintDevice());
    QImage canvas(pictures->size() * pictures->devicePixelRatioF(),
                  device != nullptr ? device->format() : QImage::Format_RGB32);
    canvas.setDevicePixelRatio(pictures->devicePixelRatioF());
    // The floor of each frame is drawn right after it, from the same images into the same
    // places, so that both are timed under the same load.
    struct Frames {
        std::vector<double> view;
        std::vector<double> floor;
    };
    const auto drawFloor = [&](Frames& frames) {
        QPainter painter(&canvas);
        QElapsedTimer timer;
        timer.start();
        for (const Side side : compare::kSides) {
            const compare::Rect target = view.zoom().visibleTarget(side);
            const compare::Rect source = view.zoom().visibleSource(side);
            const QImage& image = view.picCompare->shown(side).image;
            const double across = image.width() / view.zoom().photo(side).width;
            painter.drawImage(QRectF(target.x, target.y, target.width, target.height), image,
                              QRectF(source.x * across, source.y * across, source.width * across,
                                     source.height * across));
        }
        frames.floor.push_back(timer.nsecsElapsed() / 1e6);
    };
    const QPointF middle(view.zoom().pane(Side::New).centre().x,
                         view.zoom().pane(Side::New).centre().y);
    const auto send = [&](QEvent* event) { QApplication::sendEvent(pictures, event); };
    // One frame of the view: the event, then the wait for its frame.
    const auto frameAfter = [&](QEvent* event, Frames& frames) {
        const int before = view.picCompare->lastFrame().number;
        QElapsedTimer timer;
        timer.start();
        send(event);
        WaitFor([&] { return view.picCompare->lastFrame().number > before; });
        frames.view.push_back(timer.nsecsElapsed() / 1e6);
        drawFloor(frames);
    };
    const auto panFrames = [&](int count) {
        Frames frames;
        QMouseEvent press(QEvent::MouseButtonPress, middle, pictures->mapToGlobal(middle),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        send(&press);
        QPointF at = middle;
        for (int i = 0; i < count; ++i) {
            // Back and forth, well inside the photos.
            at += QPointF((i / 20) % 2 == 0 ? -9 : 9, (i / 10) % 2 == 0 ? -5 : 5);
            QMouseEvent move(QEvent::MouseMove, at, pictures->mapToGlobal(at), Qt::NoButton,
                             Qt::LeftButton, Qt::NoModifier);
            frameAfter(&move, frames);
        }
        QMouseEvent release(QEvent::MouseButtonRelease, at, pictures->mapToGlobal(at),
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        send(&release);
        return frames;
    };
    std::printf("\n3. a frame while panning or zooming, %dx%d:\n", area.width(), area.height());
    const auto report = [&](const char* what, const Frames& frames) {
        std::printf(
            "   %-24s median %5.2f ms, 90th percentile %5.2f ms; floor %5.2f ms; "
            "ratio %.2f (goal at most 1.2, and under 16.7 ms)\n",
            what, Median(frames.view), Percentile(frames.view, 0.9), Median(frames.floor),
            Median(frames.view) / Median(frames.floor));
    };
    report("panning at 1:1", panFrames(120));
    for (int i = 0; i < 9; ++i) {
        QTest::keyClick(&view, Qt::Key_Plus);  // 1.25^9: about 7.5 x
    }
    WaitFor([&] { return Idle(view); });
    report("panning at 7.5 x", panFrames(120));
    QTest::keyClick(&view, Qt::Key_1);
    Frames zooms;
    for (int i = 0; i < 60; ++i) {
        // Between 1:1 and about 2 x about the pointer, out again, and so on.
        const int delta = (i / 3) % 2 == 0 ? 120 : -120;
        QWheelEvent wheel(middle, pictures->mapToGlobal(middle), {}, {0, delta}, Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        frameAfter(&wheel, zooms);
    }
    report("zooming 1:1 to 2 x", zooms);

    // 4. Memory over 50 pairs: fitted (the first frames only), then at 1:1 (full resolution
    // for every pair), each step once the pair is shown; then faster than the photos decode.
    const auto walkThrough = [&](const char* how, bool waitForFull, int pauseMs) {
        QTest::keyClick(&view, Qt::Key_Escape);
        ui(window).FileListImages->setCurrentRow(0);
        window.FileListImages_Click();
        window.WaitForPair();
        window.ShowCompareView();
        QTest::keyClick(&view, waitForFull ? Qt::Key_1 : Qt::Key_0);
        std::vector<long> resident;
        std::int64_t mostHeld = 0;
        QElapsedTimer walked;
        walked.start();
        for (int i = 1; i < kPairs; ++i) {
            if (pauseMs > 0) {
                Pause(pauseMs);
            } else if (!WaitFor([&] {
                           return PairDrawn(view, 0) && (!waitForFull || BothFull(view)) &&
                                  Idle(view);
                       })) {
                Fail("a pair was never shown");
            }
            mostHeld = std::max(mostHeld, view.renditions().bytesHeld());
            if (i == 10 || i == 25 || i == kPairs - 1) {
                resident.push_back(MemoryKilobytes("VmRSS:"));
            }
            QTest::keyClick(&view, Qt::Key_Down);
        }
        WaitFor([&] { return Idle(view); });
        std::printf(
            "   %-34s resident after 10, 25, 50 pairs: %4.0f, %4.0f, %4.0f MB; "
            "most pixels held %4.0f MB; %.1f s\n",
            how, Megabytes(resident[0]), Megabytes(resident[1]), Megabytes(resident[2]),
            mostHeld / 1048576.0, walked.elapsed() / 1000.0);
    };
    std::printf(
        "\n4. memory stepping through %d pairs of 24 MP photos (%.0f MB before the view "
        "opened):\n",
        kPairs, Megabytes(residentBefore));
    walkThrough("fitted, each pair shown:", false, 0);
    walkThrough("at 1:1, each pair sharp:", true, 0);
    walkThrough("at 1:1, a step every 60 ms:", true, 60);
    const long peak = MemoryKilobytes("VmHWM:");
    std::printf("   peak resident %.0f MB; the README's bound %ld MB: %s\n", Megabytes(peak),
                kBoundMegabytes, Megabytes(peak) <= kBoundMegabytes ? "kept" : "EXCEEDED");
    QTest::keyClick(&view, Qt::Key_Escape);
    if (dialogs.errors != 0) {
        std::printf("%d errors\n", dialogs.errors);
        return 1;
    }
    return 0;
}
