// How fast a pair of large photos is shown, against the bare decoder and the naive way, and how
// stepping through a folder of them behaves in time and memory. Makes its own photos.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <thread>
#include <vector>

#include "bench/photo_bench.h"
#include "window/main_window.h"

namespace {

using namespace bench;

// What the program did before: the whole picture at full size, then scaled to the box.
QImage NaiveFit(const QString& path, int width) {
    QImageReader reader(path);
    reader.setAutoTransform(true);
    return reader.read().scaledToWidth(width, Qt::SmoothTransformation);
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

    // A folder of 100 photos and their headshots: hard links to four files, so that the disk
    // holds little while the program sees 200 files of its own.
    const int kWalk = 100;
    const QString bases[] = {fresh + "/pair.jpg", heads + "/pair.jpg"};
    for (int i = 0; i < kWalk; ++i) {
        const QString name = QStringLiteral("photo%1.jpg").arg(i, 3, 10, QLatin1Char('0'));
        std::filesystem::create_hard_link(bases[i % 2].toStdString(),
                                          (walk + "/" + name).toStdString());
        std::filesystem::create_hard_link(bases[(i + 1) % 2].toStdString(),
                                          (walkHeads + "/" + name).toStdString());
    }

    QFile settings(program + "/Settings.ini");
    settings.open(QIODevice::WriteOnly);
    settings.write(QStringLiteral("[Main]\r\nHeadshotFolder=%1\r\nLastFolder=%2\r\n")
                       .arg(heads, fresh)
                       .toUtf8());
    settings.close();

    NoDialogs dialogs;
    NoShell shell;
    Services services{dialogs, shell, program};
    frmMain window(services);
    window.Form_Load();
    window.show();
    Pause(50);

    constexpr int kRuns = 9;
    const auto showPair = [&] {
        window.cbReload_Click();  // reads both files again, as LoadImage does the first time
        window.picNew->repaint();
        window.picExisting->repaint();
    };
    window.LoadImage(fresh + "/pair.jpg");
    const std::vector<double> shown = Repeat(kRuns, showPair);
    const QSize newRendition = window.picNew->picture().image.size();
    const QSize oldRendition = window.picExisting->picture().image.size();
    std::printf("\nfitted renditions: new %dx%d of %s, existing %dx%d of %s\n",
                newRendition.width(), newRendition.height(),
                qPrintable(window.labelImageSizeNew->text()), oldRendition.width(),
                oldRendition.height(), qPrintable(window.labelImageSizeExisting->text()));

    // The same DCT scale for the bare decodes as the reader took for the fitted boxes.
    const int denominatorNew = DctDenominator(QSize(6000, 4000), newRendition.transposed());
    const int denominatorOld = DctDenominator(QSize(6000, 4000), oldRendition);
    const std::vector<double> floor = Repeat(kRuns, [&] {
        std::thread first([&] { BareDecode(fresh + "/pair.jpg", denominatorNew); });
        std::thread second([&] { BareDecode(heads + "/pair.jpg", denominatorOld); });
        first.join();
        second.join();
    });
    const int boxWidth = window.picNew->contentsRect().width();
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

    // 50 MP: fitted, then at its own size with only the visible part decoded. A full decode
    // would pass Qt's allocation limit.
    window.LoadImage(fresh + "/big.jpg");
    const std::vector<double> bigFitted = Repeat(5, showPair);
    window.checkNoResizeLeft->setValue(1);
    window.checkNoResizeRight->setValue(1);
    const std::vector<double> bigUnscaled = Repeat(5, showPair);
    std::printf(
        "\n50 MP pair (%s, %s): fitted median %.1f ms; unscaled median %.1f ms, decoded %dx%d and "
        "%dx%d\n",
        qPrintable(window.labelImageSizeNew->text()),
        qPrintable(window.labelImageSizeExisting->text()), Median(bigFitted), Median(bigUnscaled),
        window.picNew->picture().image.width(), window.picNew->picture().image.height(),
        window.picExisting->picture().image.width(), window.picExisting->picture().image.height());
    window.checkNoResizeLeft->setValue(0);
    window.checkNoResizeRight->setValue(0);

    // 4. Stepping through the folder with the arrow key's handling, a step every 300 ms.
    window.headshotFolder = walkHeads;
    window.FileListImages->setPath(walk);
    std::vector<double> steps;
    std::vector<long> resident;
    for (int i = 0; i < kWalk; ++i) {
        window.FileListImages->setCurrentRow(i);
        QElapsedTimer timer;
        timer.start();
        window.FileListImages_Click();
        window.picNew->repaint();
        window.picExisting->repaint();
        steps.push_back(timer.nsecsElapsed() / 1e6);
        if (i == 9 || i == 49 || i == kWalk - 1)
            resident.push_back(MemoryKilobytes("VmRSS:"));
        Pause(300);
    }
    std::printf("\n4. stepping through %d pairs of 24 MP photos, a step every 300 ms:\n", kWalk);
    std::printf(
        "   first step %.1f ms; later steps median %.1f ms, 90th percentile %.1f ms, worst %.1f ms "
        "(goal: median under 30 ms)\n",
        steps.front(), Median({steps.begin() + 1, steps.end()}),
        Percentile({steps.begin() + 1, steps.end()}, 0.9),
        *std::max_element(steps.begin() + 1, steps.end()));
    std::printf("   resident memory after 10, 50, 100 steps: %.0f, %.0f, %.0f MB; peak %.0f MB\n",
                resident[0] / 1024.0, resident[1] / 1024.0, resident[2] / 1024.0,
                MemoryKilobytes("VmHWM:") / 1024.0);
    if (dialogs.errors != 0) {
        std::printf("%d errors\n", dialogs.errors);
        return 1;
    }
    return 0;
}
