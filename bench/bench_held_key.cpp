// Holding the Down arrow over a folder of large photos: how many of the entries passed are drawn,
// how soon after the last key the pair it reached is drawn, against one pair decode, and whether
// an entry passed is ever drawn after a later one. Makes its own photos.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

#include "bench/page_cache.h"
#include "bench/photo_bench.h"
#include "window/main_window.h"

namespace {

using namespace bench;

constexpr int kEntries = 200;
constexpr int kFloorPairs = 5;

// Notes which entry each paint of the box showed, and when.
class PaintLog : public QObject {
public:
    PaintLog(PictureBox& box, const QHash<QString, int>& entries, const QElapsedTimer& clock)
        : box_(box), entries_(entries), clock_(clock) {
        box.installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && box_.hasPicture()) {
            const auto entry = entries_.find(box_.picturePath());
            if (entry != entries_.end()) {
                paints.push_back({*entry, Milliseconds(clock_), box_.picture().request.thumbnail});
            }
        }
        return false;
    }
    struct Paint {
        int entry;
        double ms;
        bool thumbnail;  // the embedded thumbnail, standing in while the photo decodes
    };
    std::vector<Paint> paints;

    // When each entry was first painted: its photo, or with `thumbnails` its thumbnail too.
    std::map<int, double> firstPaints(bool thumbnails) const {
        std::map<int, double> first;
        for (const Paint& paint : paints) {
            if (thumbnails || !paint.thumbnail) {
                first.emplace(paint.entry, paint.ms);
            }
        }
        return first;
    }
    // Paints of an entry after a later entry was painted.
    int outOfOrder() const {
        int count = 0;
        int latest = -1;
        for (const Paint& paint : paints) {
            count += paint.entry < latest;
            latest = std::max(latest, paint.entry);
        }
        return count;
    }

private:
    PictureBox& box_;
    const QHash<QString, int>& entries_;
    const QElapsedTimer& clock_;
};

void PressDown(QWidget* list) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QCoreApplication::sendEvent(list, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Down, Qt::NoModifier);
    QCoreApplication::sendEvent(list, &release);
}

struct Folder {
    QString fresh;
    QString heads;
    std::vector<QString> files;
};

// Pairs of 24 MP photos with thumbnails as cameras store them, every file with bytes of its own:
// copies of a few photos (every other one standing on its side), each told apart by a comment.
Folder MakeFolder(const QString& root, int pairs, const std::vector<QByteArray>& photos) {
    Folder folder{root + "/new", root + "/heads", {}};
    QDir().mkpath(folder.fresh);
    QDir().mkpath(folder.heads);
    for (int i = 0; i < pairs; ++i) {
        const QString name = QStringLiteral("photo%1.jpg").arg(i, 3, 10, QLatin1Char('0'));
        for (const QString& side : {folder.fresh, folder.heads}) {
            const QString path = side + "/" + name;
            const size_t photo = (i + (side == folder.fresh ? 0 : 1)) % photos.size();
            WriteFile(path, WithComment(photos[photo], path.toUtf8()));
            folder.files.push_back(path);
        }
    }
    return folder;
}

void DropFolder(const Folder& folder) {
    for (const QString& path : folder.files) {
        DropFromPageCache(QFile::encodeName(path).toStdString());
    }
}

std::unique_ptr<frmMain> OpenWindow(Services& services, NoDialogs& dialogs, const Folder& folder) {
    auto window = std::make_unique<frmMain>(services);
    window->Form_Load();
    window->WaitForIdle();  // start-up looks at its folders on the session's workers
    window->show();
    ChooseHeadshotFolder(*window, dialogs, folder.heads);
    ui(*window).FileListImages->setPath(folder.fresh);
    window->WaitForIdle();  // the list is read on the session's workers
    ui(*window).FileListImages->setFocus();
    Pause(50);
    return window;
}

// One pair read from the disk and decoded at the fitted scale, then drawn: what a step must
// cost at least, as the window does it with nothing decoded ahead.
double PairFloor(Services& services, NoDialogs& dialogs, const Folder& folder) {
    std::unique_ptr<frmMain> window = OpenWindow(services, dialogs, folder);
    std::vector<double> times;
    for (int i = 0; i < kFloorPairs; ++i) {
        DropFolder(folder);
        QElapsedTimer timer;
        timer.start();
        window->LoadImage(folder.fresh + "/" + ui(*window).FileListImages->List(i));
        window->WaitForPair();
        ui(*window).picNew->repaint();
        ui(*window).picExisting->repaint();
        times.push_back(Milliseconds(timer));
    }
    return Median(times);
}

struct HeldKey {
    int stepsPainted = 0;  // the pair, or its thumbnails
    int stepsPhotosPainted = 0;
    int steps = 0;
    double lastPairAfterKey = -1;  // negative: never painted
    int outOfOrder = 0;
    int currentRow = -1;
};

HeldKey HoldDown(Services& services, NoDialogs& dialogs, const Folder& folder, int intervalMs) {
    std::unique_ptr<frmMain> window = OpenWindow(services, dialogs, folder);
    QHash<QString, int> entries;
    for (int i = 0; i < kEntries; ++i) {
        const QString name = ui(*window).FileListImages->List(i);
        entries.insert(folder.fresh + "/" + name, i);
        entries.insert(folder.heads + "/" + name, i);
    }
    ui(*window).FileListImages->setCurrentRow(0);
    window->FileListImages_Click();
    window->WaitForPair();
    window->pictures().waitForIdle();
    Pause(100);
    DropFolder(folder);

    QElapsedTimer clock;
    clock.start();
    PaintLog newPaints(*ui(*window).picNew, entries, clock);
    PaintLog oldPaints(*ui(*window).picExisting, entries, clock);
    double lastKey = 0;
    for (int step = 1; step < kEntries; ++step) {
        while (Milliseconds(clock) < step * intervalMs) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            QThread::usleep(200);
        }
        PressDown(ui(*window).FileListImages);
        lastKey = Milliseconds(clock);
    }
    // Until the last pair is painted (a generous limit), then a while longer for a late paint of
    // an entry passed.
    const auto lastPair = [&]() -> double {
        const auto first = newPaints.firstPaints(false), second = oldPaints.firstPaints(false);
        const auto a = first.find(kEntries - 1), b = second.find(kEntries - 1);
        return a == first.end() || b == second.end() ? -1 : std::max(a->second, b->second);
    };
    while (lastPair() < 0 && Milliseconds(clock) < lastKey + 30000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::usleep(500);
    }
    Pause(500);

    HeldKey result;
    result.steps = kEntries - 1;
    const auto first = newPaints.firstPaints(true), second = oldPaints.firstPaints(true);
    const auto firstPhotos = newPaints.firstPaints(false),
               secondPhotos = oldPaints.firstPaints(false);
    for (int entry = 1; entry < kEntries; ++entry) {
        result.stepsPainted += first.count(entry) && second.count(entry);
        result.stepsPhotosPainted += firstPhotos.count(entry) && secondPhotos.count(entry);
    }
    result.lastPairAfterKey = lastPair() < 0 ? -1 : lastPair() - lastKey;
    result.outOfOrder = newPaints.outOfOrder() + oldPaints.outOfOrder();
    result.currentRow = ui(*window).FileListImages->currentRow();
    window->pictures().waitForIdle();
    return result;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir root;
    const QString program = root.filePath("program");
    QDir().mkpath(program);

    std::printf("making photos...\n");
    std::fflush(stdout);
    std::vector<QByteArray> photos;
    for (int seed = 0; seed < 8; ++seed)
        photos.push_back(CameraPhotoBytes(6000, 4000, 20 + seed, seed % 2 == 0 ? 6 : 0));
    const Folder held = MakeFolder(root.filePath("held"), kEntries, photos);
    const Folder floor = MakeFolder(root.filePath("floor"), kFloorPairs, photos);
    std::printf("%d pairs of 24 MP photos, %zu files of about %.1f MB each\n", kEntries,
                held.files.size(), QFileInfo(held.files.front()).size() / 1e6);

    NoDialogs dialogs;
    NoShell shell;
    Services services{dialogs, shell, program, {}};
    const double pairFloor = PairFloor(services, dialogs, floor);
    std::printf("floor: one pair read from the disk, decoded fitted and drawn: median %.1f ms\n",
                pairFloor);

    bool failed = dialogs.errors != 0;
    for (const int interval : {33, 100}) {
        const HeldKey run = HoldDown(services, dialogs, held, interval);
        std::printf("\nDown held, a key press every %d ms over %d entries:\n", interval, run.steps);
        std::printf("   steps whose pair (or its thumbnails) was painted: %d of %d (%.0f %%)\n",
                    run.stepsPainted, run.steps, 100.0 * run.stepsPainted / run.steps);
        std::printf("   steps whose photos themselves were painted: %d of %d\n",
                    run.stepsPhotosPainted, run.steps);
        if (run.lastPairAfterKey < 0) {
            std::printf("   the last pair was never painted\n");
            failed = true;
        } else {
            std::printf(
                "   last pair painted %.1f ms after the last key: ratio to the floor %.2f (goal "
                "at most 1.5)\n",
                run.lastPairAfterKey, run.lastPairAfterKey / pairFloor);
        }
        std::printf("   paints of an entry after a later one: %d (goal none)\n", run.outOfOrder);
        std::printf("   current entry after the keys: %d (the keys reached %d)\n", run.currentRow,
                    kEntries - 1);
        failed = failed || run.outOfOrder != 0 || run.currentRow != kEntries - 1;
    }
    if (dialogs.errors != 0) {
        std::printf("%d errors\n", dialogs.errors);
    }
    return failed || dialogs.errors != 0 ? 1 : 0;
}
