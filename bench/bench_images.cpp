// How fast a pair of large photos is shown, against the bare decoder and the naive way, and how
// stepping through a folder of them behaves in time and memory; what each kind of bad file costs
// to load, and a folder that mixes them with large photos, against the memory bound. Makes its
// own photos.
#include <malloc.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>
#include <vector>

#include "bench/page_cache.h"
#include "bench/photo_bench.h"
#include "pictures/picture.h"
#include "tests/support/test_images.h"
#include "window/main_window.h"

namespace {

using namespace bench;

// What the program did before: the whole picture at full size, then scaled to the box.
QImage NaiveFit(const QString& path, int width) {
    QImageReader reader(path);
    reader.setAutoTransform(true);
    return reader.read().scaledToWidth(width, Qt::SmoothTransformation);
}

// "265x172 at (0,0) of 8660 x 5774": the rendition, the part of the picture it shows, and the
// picture's own size.
QString RenditionText(const pictures::Picture& picture) {
    return QStringLiteral("%1x%2 at (%3,%4) of %5 x %6")
        .arg(picture.image.width())
        .arg(picture.image.height())
        .arg(picture.region.x())
        .arg(picture.region.y())
        .arg(picture.size.width())
        .arg(picture.size.height());
}

}  // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir root;
    const QString program = root.filePath("program");
    const QString heads = root.filePath("heads");
    const QString fresh = root.filePath("new");
    const QString walk = root.filePath("walk");
    const QString walkHeads = root.filePath("walkheads");
    for (const QString& folder : {program, heads, fresh, walk, walkHeads})
        QDir().mkpath(folder);

    std::printf("making photos...\n");
    std::fflush(stdout);
    // The new photo stands on its side with an EXIF orientation, as phones store portraits.
    WritePhoto(fresh + "/pair.jpg", 6000, 4000, 1, 6);
    WritePhoto(heads + "/pair.jpg", 6000, 4000, 2);
    WritePhoto(fresh + "/big.jpg", 8660, 5774, 3);
    WritePhoto(heads + "/big.jpg", 8660, 5774, 4, 8);
    std::printf("24 MP photo: %.1f MB, 50 MP photo: %.1f MB\n",
                QFileInfo(heads + "/pair.jpg").size() / 1e6,
                QFileInfo(fresh + "/big.jpg").size() / 1e6);

    // A folder of 100 photos and their headshots, 200 files each with bytes of its own: copies of
    // eight different photos (every other one standing on its side, as phones store portraits),
    // each told apart by a comment of its own. Written out and then dropped from the page cache,
    // so that every step reads its pair from the disk, as in a folder not looked at before.
    const int kWalk = 100;
    std::vector<QString> walkFiles;
    {
        std::vector<QByteArray> photos;
        for (int seed = 0; seed < 8; ++seed)
            photos.push_back(PhotoBytes(6000, 4000, 10 + seed, seed % 2 == 0 ? 6 : 0));
        for (int i = 0; i < kWalk; ++i) {
            const QString name = QStringLiteral("photo%1.jpg").arg(i, 3, 10, QLatin1Char('0'));
            for (const QString& folder : {walk, walkHeads}) {
                const QString path = folder + "/" + name;
                const size_t photo = (i + (folder == walk ? 0 : 1)) % photos.size();
                WriteFile(path, WithComment(photos[photo], path.toUtf8()));
                walkFiles.push_back(path);
            }
        }
    }
    for (const QString& path : walkFiles)
        DropFromPageCache(QFile::encodeName(path).toStdString());
    // Making the photos left freed memory in the heap; the figures below are the program's.
    malloc_trim(0);

    ShownWindow started(program, heads, fresh);
    frmMain& window = started.window;
    NoDialogs& dialogs = started.dialogs;

    constexpr int kRuns = 9;
    const auto showPair = [&] {
        window.cbReload_Click();  // reads both files again, as LoadImage does the first time
        window.WaitForPair();
        ui(window).picNew->repaint();
        ui(window).picExisting->repaint();
    };
    window.LoadImage(fresh + "/pair.jpg");
    window.WaitForPair();
    const std::vector<double> shown = Repeat(kRuns, showPair);
    const QSize newRendition = ui(window).picNew->picture().image.size();
    const QSize oldRendition = ui(window).picExisting->picture().image.size();
    std::printf("\nfitted renditions: new %dx%d of %s, existing %dx%d of %s\n",
                newRendition.width(), newRendition.height(),
                qPrintable(ui(window).labelImageSizeNew->text()), oldRendition.width(),
                oldRendition.height(), qPrintable(ui(window).labelImageSizeExisting->text()));

    // The same DCT scale for the bare decodes as the reader took for the fitted boxes.
    const int denominatorNew = DctDenominator(QSize(6000, 4000), newRendition.transposed());
    const int denominatorOld = DctDenominator(QSize(6000, 4000), oldRendition);
    const std::vector<double> floor = Repeat(kRuns, [&] {
        std::thread first([&] { BareDecode(fresh + "/pair.jpg", denominatorNew); });
        std::thread second([&] { BareDecode(heads + "/pair.jpg", denominatorOld); });
        first.join();
        second.join();
    });
    const int boxWidth = ui(window).picNew->contentsRect().width();
    const std::vector<double> naive = Repeat(3, [&] {
        NaiveFit(fresh + "/pair.jpg", boxWidth);
        NaiveFit(heads + "/pair.jpg", boxWidth);
    });

    std::printf("\n1. pair of 24 MP photos shown fitted (LoadImage):  median %7.1f ms\n",
                Median(shown));
    std::printf("2. two bare libjpeg-turbo decodes at 1/%d, 1/%d, side by side: median %7.1f ms\n",
                denominatorNew, denominatorOld, Median(floor));
    std::printf("3. naive: two full-size decodes, then scaled:     median %7.1f ms\n",
                Median(naive));
    std::printf("   ratio 1/2: %.2f (goal at most 1.3)   ratio 3/1: %.1f (goal at least 2.5)\n",
                Median(shown) / Median(floor), Median(naive) / Median(shown));

    // 50 MP: fitted, then unscaled. Unscaled, a box shows the picture from its top-left corner at
    // one picture pixel to one pixel of the box, so only what the box shows is decoded, at full
    // resolution; the whole picture at its own size (200 MB of pixels) is never decoded, and Qt's
    // reader would refuse it.
    window.LoadImage(fresh + "/big.jpg");
    window.WaitForPair();
    const std::vector<double> bigFitted = Repeat(5, showPair);
    const QString fittedNew = RenditionText(ui(window).picNew->picture());
    const QString fittedOld = RenditionText(ui(window).picExisting->picture());
    ui(window).checkNoResizeLeft->setValue(1);
    ui(window).checkNoResizeRight->setValue(1);
    const std::vector<double> bigUnscaled = Repeat(5, showPair);
    std::printf("\n50 MP pair (%s, %s):\n", qPrintable(ui(window).labelImageSizeNew->text()),
                qPrintable(ui(window).labelImageSizeExisting->text()));
    std::printf("   fitted (the whole picture at the box width: %s, %s): median %.1f ms\n",
                qPrintable(fittedNew), qPrintable(fittedOld), Median(bigFitted));
    std::printf("   unscaled (what each box shows, at full resolution: %s, %s): median %.1f ms\n",
                qPrintable(RenditionText(ui(window).picNew->picture())),
                qPrintable(RenditionText(ui(window).picExisting->picture())), Median(bigUnscaled));
    for (const PictureBox* box : {ui(window).picNew, ui(window).picExisting}) {
        const pictures::Picture& shown = box->picture();
        if (shown.image.size() != shown.region.size() || shown.region.topLeft() != QPoint(0, 0) ||
            shown.region.size() != box->contentsRect().size().boundedTo(shown.size)) {
            std::printf("   %s does not show its own part at full resolution\n",
                        qPrintable(box->objectName()));
            ++dialogs.errors;
        }
    }
    ui(window).checkNoResizeLeft->setValue(0);
    ui(window).checkNoResizeRight->setValue(0);

    // 4. Stepping through the folder with the arrow key's handling, a step every 300 ms.
    ChooseHeadshotFolder(window, dialogs, walkHeads);
    ui(window).FileListImages->setPath(walk);
    window.WaitForIdle();  // the list is read on the session's workers
    std::vector<double> steps;
    std::vector<long> resident;
    for (int i = 0; i < kWalk; ++i) {
        steps.push_back(TimedStep(window, i));
        if (i == 9 || i == 49 || i == kWalk - 1)
            resident.push_back(MemoryKilobytes("VmRSS:"));
        Pause(300);
    }
    std::printf(
        "\n4. stepping through %d pairs of 24 MP photos (%zu files, each read from the disk), a "
        "step every 300 ms:\n",
        kWalk, walkFiles.size());
    std::printf(
        "   first step %.1f ms; later steps median %.1f ms, 90th percentile %.1f ms, worst %.1f ms "
        "(goal: median under 30 ms)\n",
        steps.front(), Median({steps.begin() + 1, steps.end()}),
        Percentile({steps.begin() + 1, steps.end()}, 0.9),
        *std::max_element(steps.begin() + 1, steps.end()));
    std::printf("   resident memory after 10, 50, 100 steps: %.0f, %.0f, %.0f MB; peak %.0f MB\n",
                resident[0] / 1024.0, resident[1] / 1024.0, resident[2] / 1024.0,
                MemoryKilobytes("VmHWM:") / 1024.0);
    const int unexpectedErrors = dialogs.errors;

    // 5. Each kind of bad file, loaded as the boxes ask for it: fitted at 100 and 200 % and
    // unscaled. The peak is the most memory the process held above what it held before; two
    // whole 24 MP photos show what a real decode takes.
    constexpr double kMegabyte = 1024.0 * 1024.0;
    std::printf(
        "\n5. files loaded fitted at 100 %% and 200 %% and unscaled (bound: %.0f MB a "
        "decode):\n",
        pictures::kDecodeLimitBytes / kMegabyte);
    const QString badFolder = root.filePath("bad");
    QDir().mkpath(badFolder);
    const QString progressive = root.filePath("progressive.jpg");
    WriteFile(progressive, testing_support::ProgressiveJpegBytes(PhotoLike(6000, 4000, 5), 90));
    std::vector<std::pair<QString, QString>> loaded = {{"24 MP photo", heads + "/pair.jpg"},
                                                       {"24 MP progressive", progressive}};
    for (const testing_support::BadPicture kind : testing_support::AllBadPictures()) {
        const QString path = badFolder + "/" + testing_support::Name(kind) + ".jpg";
        WriteFile(path, testing_support::BadPictureBytes(kind));
        loaded.push_back({testing_support::Name(kind), path});
    }
    double worstPeak = 0;
    for (const auto& [label, path] : loaded) {
        const long before = MemoryKilobytes("VmRSS:");
        ResetPeakMemory();
        QElapsedTimer timer;
        timer.start();
        std::string outcome;
        for (const pictures::PictureRequest& request :
             {pictures::PictureRequest::Fitted(265), pictures::PictureRequest::Fitted(530),
              pictures::PictureRequest::Region(QRect(0, 0, 265, 430))}) {
            const pictures::Picture picture = pictures::LoadPicture(path, request);
            if (outcome.empty()) {
                outcome = picture.error ? picture.reason()
                                        : "shown, " + std::to_string(picture.size.width()) + " x " +
                                              std::to_string(picture.size.height());
            }
        }
        const double peak = (MemoryKilobytes("VmHWM:") - before) / 1024.0;
        worstPeak = std::max(worstPeak, peak);
        std::printf("   %-18s %9lld bytes  peak %+7.1f MB  %7.1f ms  %s\n", qPrintable(label),
                    static_cast<long long>(QFileInfo(path).size()), peak, Milliseconds(timer),
                    outcome.c_str());
    }
    std::printf("   worst peak %.1f MB: ratio to the bound %.2f (goal at most 1)\n", worstPeak,
                worstPeak / (pictures::kDecodeLimitBytes / kMegabyte));

    // 6. A folder in which every third photo is bad, the others 24 MP photos (every other one
    // progressive, whose decoder holds the coefficients of the whole picture), each with a 24 MP
    // headshot, stepped through as in 4, neighbours decoded ahead and all.
    const QString mixed = root.filePath("mixed");
    const QString mixedHeads = root.filePath("mixedheads");
    QDir().mkpath(mixed);
    QDir().mkpath(mixedHeads);
    const QString goodPhotos[] = {fresh + "/pair.jpg", progressive};
    int entry = 0;
    for (const testing_support::BadPicture kind : testing_support::AllBadPictures()) {
        for (int i = 0; i < 3; ++i, ++entry) {
            const QString name = QStringLiteral("m%1.jpg").arg(entry, 3, 10, QLatin1Char('0'));
            if (i < 2) {
                std::filesystem::create_hard_link(goodPhotos[i].toStdString(),
                                                  (mixed + "/" + name).toStdString());
            } else {
                WriteFile(mixed + "/" + name, testing_support::BadPictureBytes(kind));
            }
            std::filesystem::create_hard_link((heads + "/pair.jpg").toStdString(),
                                              (mixedHeads + "/" + name).toStdString());
        }
    }
    ChooseHeadshotFolder(window, dialogs, mixedHeads);
    ui(window).FileListImages->setPath(mixed);
    window.WaitForIdle();  // the list is read on the session's workers
    dialogs.quiet = true;
    dialogs.errors = 0;
    const long mixedBefore = MemoryKilobytes("VmRSS:");
    ResetPeakMemory();
    std::vector<double> mixedSteps;
    for (int i = 0; i < entry; ++i) {
        mixedSteps.push_back(TimedStep(window, i));
        Pause(300);
    }
    // What the pictures of the process may hold at once, decodes and renditions kept.
    const double bound = pictures::kProcessPictureBytes / kMegabyte;
    const double mixedPeak = (MemoryKilobytes("VmHWM:") - mixedBefore) / 1024.0;
    std::printf(
        "\n6. stepping through %d photos, every third bad (%d told), the others 24 MP "
        "(half of them progressive), 24 MP headshots, a step every 300 ms:\n",
        entry, dialogs.errors);
    std::printf(
        "   steps median %.1f ms, worst %.1f ms; peak %.0f MB, %+.0f MB above the %.0f MB "
        "held before; bound for the pictures %.0f MB: ratio %.2f (goal at most 1)\n",
        Median(mixedSteps), *std::max_element(mixedSteps.begin(), mixedSteps.end()),
        MemoryKilobytes("VmHWM:") / 1024.0, mixedPeak, mixedBefore / 1024.0, bound,
        mixedPeak / bound);

    if (unexpectedErrors != 0) {
        std::printf("%d errors\n", unexpectedErrors);
        return 1;
    }
    return 0;
}
