// Stepping through the list while the pictures are still decoding: the current entry moves at
// once, only its own pair is ever shown, and the actions act on it meanwhile.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QPaintEvent>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "tests/support/test_images.h"
#include "tests/support/window_fixture.h"
#include "tools/jpeg_exif.h"

namespace {

using namespace testing_support;
using files::FromCorePath;

// Holds every decode back until opened; a decode that is stopped meanwhile goes at once, and its
// file is noted.
class DecodeGate {
public:
    pictures::PictureCache::DecodeHook hook() {
        return [this](const pictures::PictureKey& key, std::stop_token stop) {
            std::unique_lock lock(mutex_);
            if (key.request.thumbnail && thumbnailsPass_) {
                return;
            }
            // Polled, as the program's own waits are: a wait woken by the stop token can hang
            // in libstdc++ (GCC bug 98033).
            while (!open_ && !stop.stop_requested()) {
                opened_.wait_for(lock, std::chrono::milliseconds(5));
            }
            if (stop.stop_requested()) {
                stopped_.insert(key.path);
            }
        };
    }
    void open() {
        {
            std::lock_guard lock(mutex_);
            open_ = true;
        }
        opened_.notify_all();
    }
    // Thumbnails are read at once from now on; the photos still wait.
    void letThumbnailsPass() {
        std::lock_guard lock(mutex_);
        thumbnailsPass_ = true;
    }
    std::set<QString> stopped() {
        std::lock_guard lock(mutex_);
        return stopped_;
    }

private:
    std::mutex mutex_;
    std::condition_variable opened_;
    bool open_ = false;
    bool thumbnailsPass_ = false;
    std::set<QString> stopped_;
};

// Notes the file of every picture the box paints.
class PaintLog : public QObject {
public:
    explicit PaintLog(PictureBox& box) : box_(box) { box.installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && box_.hasPicture()) {
            paths.push_back(box_.picturePath());
        }
        return false;
    }
    std::vector<QString> paths;

private:
    PictureBox& box_;
};

class SteppingTest : public WindowTest {
protected:
    static constexpr int kEntries = 6;
    void SetUp() override {
        heads = data.folder("heads");
        fresh = data.folder("new");
        // Each of its own size, so that a label tells which entry it belongs to; every other
        // one has a headshot.
        for (int i = 0; i < kEntries; ++i) {
            WriteJpeg(newImage(i).toStdString(), 100 + i, 80);
            if (i % 2 == 1) {
                WriteJpeg(files::JoinPath(heads, name(i)), 50 + i, 60);
            }
        }
        writeSettings(
            {Setting("HeadshotFolder", heads), Setting("LastFolder", fresh), "AskOnDelete=0"});
        start();
        // The caption tells what a click would do from the marks, before the files are looked at.
        window->WaitForMarks();
        window->pictures().setDecodeHook(gate.hook());
        window->show();
        ASSERT_TRUE(testing_support::WaitUntilExposed(*window));
        ASSERT_EQ(ui(*window).FileListImages->ListCount(), kEntries);
        ui(*window).FileListImages->setFocus();
    }
    void TearDown() override {
        gate.open();
        WindowTest::TearDown();
    }
    static std::string name(int i) { return "p" + std::to_string(i) + ".jpg"; }
    QString newImage(int i) const { return FromCorePath(files::JoinPath(fresh, name(i))); }
    void clickRow(int row) {
        ui(*window).FileListImages->setCurrentRow(row);
        window->FileListImages_Click();
    }
    // Lets the event loop deliver decoded pictures until the current pair is shown.
    void waitUntilShown() {
        QDeadlineTimer deadline(30000);
        while (window->pairPending() && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        ASSERT_FALSE(window->pairPending()) << "the pair never came";
        QCoreApplication::processEvents();
    }

    std::filesystem::path heads;
    std::filesystem::path fresh;
    DecodeGate gate;
};

TEST_F(SteppingTest, ABurstOfDownKeysMovesAtOnceAndShowsOnlyTheLastPair) {
    frmMain& w = *window;
    PaintLog paintedNew(*ui(w).picNew);
    PaintLog paintedExisting(*ui(w).picExisting);
    clickRow(0);
    for (int row = 1; row < kEntries; ++row) {
        QTest::keyClick(ui(w).FileListImages, Qt::Key_Down);
        SCOPED_TRACE("after the Down key to row " + std::to_string(row));
        EXPECT_EQ(ui(w).FileListImages->currentRow(), row);
        EXPECT_EQ(w.CurrentImagePath(), newImage(row));
        EXPECT_EQ(ui(w).FileListImages->toolTip(), FromCorePath(name(row)));
        EXPECT_EQ(ui(w).cbCopyImage->text(), row % 2 == 1 ? "<< Replace Image" : "<< Copy Image");
        // Nothing of an entry passed stands beside this one's name.
        EXPECT_FALSE(ui(w).picNew->hasPicture());
        EXPECT_EQ(ui(w).labelImageSizeNew->text(), "");
        EXPECT_FALSE(ui(w).picExisting->hasPicture());
        EXPECT_EQ(ui(w).labelImageSizeExisting->text(), "");
    }
    gate.open();
    waitUntilShown();
    const int last = kEntries - 1;
    EXPECT_EQ(ui(w).picNew->picturePath(), newImage(last));
    EXPECT_EQ(ui(w).labelImageSizeNew->text(), QStringLiteral("%1 x 80").arg(100 + last));
    EXPECT_EQ(ui(w).picExisting->picturePath(), FromCorePath(files::JoinPath(heads, name(last))));
    EXPECT_EQ(ui(w).labelImageSizeExisting->text(), QStringLiteral("%1 x 60").arg(50 + last));
    // Decodes still under way at the end come in late: none of them is drawn.
    w.pictures().waitForIdle();
    QCoreApplication::processEvents();
    ui(w).picNew->repaint();
    for (const QString& path : paintedNew.paths) {
        EXPECT_EQ(path, newImage(last)) << "a passed entry was painted";
    }
    for (const QString& path : paintedExisting.paths) {
        EXPECT_EQ(path, FromCorePath(files::JoinPath(heads, name(last))))
            << "a passed headshot was painted";
    }
    EXPECT_EQ(ui(w).picNew->picturePath(), newImage(last));
    // The decodes of the entries passed were stopped, not waited for.
    const std::set<QString> stopped = gate.stopped();
    for (int row = 0; row < last; ++row) {
        EXPECT_TRUE(stopped.count(newImage(row))) << name(row) << " decoded though passed";
    }
}

// The compare view decodes on threads of its own from the same memory budget: what the window was
// decoding ahead for steps it will not take while the view is open stops, and only the pair
// shown goes on, for when the view closes.
TEST_F(SteppingTest, OpeningTheCompareViewStopsTheDecodesAhead) {
    frmMain& w = *window;
    clickRow(2);  // a jump: both neighbours are decoded ahead, each with its headshot
    w.ShowCompareView();
    ASSERT_NE(w.compareView(), nullptr);
    const std::set<QString> ahead = {newImage(1), FromCorePath(files::JoinPath(heads, name(1))),
                                     newImage(3), FromCorePath(files::JoinPath(heads, name(3)))};
    // A decode sees its stop at its next look.
    QDeadlineTimer deadline(30000);
    std::set<QString> stopped = gate.stopped();
    while (!std::includes(stopped.begin(), stopped.end(), ahead.begin(), ahead.end()) &&
           !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        stopped = gate.stopped();
    }
    for (const int row : {1, 3}) {
        EXPECT_TRUE(stopped.count(newImage(row))) << name(row) << " went on decoding ahead";
        EXPECT_TRUE(stopped.count(FromCorePath(files::JoinPath(heads, name(row)))))
            << "the headshot of " << name(row) << " went on decoding ahead";
    }
    EXPECT_FALSE(stopped.count(newImage(2))) << "the pair shown was stopped";
    gate.open();
    waitUntilShown();
    EXPECT_EQ(ui(w).picNew->picturePath(), newImage(2));
    w.compareView()->close();
}

TEST_F(SteppingTest, ActionsDuringAPendingDecodeActOnTheCurrentEntry) {
    frmMain& w = *window;
    clickRow(0);
    QTest::keyClick(ui(w).FileListImages, Qt::Key_Down);
    ASSERT_TRUE(w.pairPending());

    QTest::mouseClick(ui(w).cbOpenImage, Qt::LeftButton);
    w.WaitForJobs();  // the photo is looked at first, on a worker
    ASSERT_EQ(shell.opened.size(), 1u);
    EXPECT_EQ(shell.opened.front(), newImage(1));

    QTest::keyClick(ui(w).FileListImages, Qt::Key_Delete);
    w.WaitForJobs();
    EXPECT_FALSE(std::filesystem::exists(newImage(1).toStdString()));
    EXPECT_TRUE(std::filesystem::exists(newImage(0).toStdString()));
    // The entry that took its place is current and, once decoded, shown with its own size.
    EXPECT_EQ(w.CurrentImagePath(), newImage(2));
    gate.open();
    waitUntilShown();
    EXPECT_EQ(ui(w).picNew->picturePath(), newImage(2));
    EXPECT_EQ(ui(w).labelImageSizeNew->text(), "102 x 80");
    EXPECT_EQ(ui(w).cbCopyImage->text(), "<< Copy Image");
    EXPECT_FALSE(ui(w).picExisting->hasPicture());
}

// Photos with the thumbnail a camera stores: the thumbnail stands in for each at once, with the
// photo's true size beside it, and never for an entry passed.
TEST_F(SteppingTest, TheThumbnailStandsInWhileThePhotoDecodes) {
    frmMain& w = *window;
    const auto withThumbnail = [](const QString& path, int width, int height) {
        QImage thumbnail(width / 2, height / 2, QImage::Format_RGB32);
        thumbnail.fill(Qt::red);
        QImage photo(width, height, QImage::Format_RGB32);
        photo.fill(Qt::blue);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(jpeg_exif::WithThumbnail(JpegBytes(photo), JpegBytes(thumbnail)));
    };
    const QString existing = FromCorePath(files::JoinPath(heads, name(3)));
    withThumbnail(newImage(3), 103, 80);
    withThumbnail(existing, 53, 60);
    withThumbnail(newImage(4), 104, 80);
    gate.letThumbnailsPass();
    clickRow(2);

    QTest::keyClick(ui(w).FileListImages, Qt::Key_Down);
    QDeadlineTimer deadline(30000);
    while (!(ui(w).picNew->hasPicture() && ui(w).picExisting->hasPicture()) &&
           !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    ASSERT_TRUE(w.pairPending()) << "the photos are held back: only thumbnails can be shown";
    ASSERT_TRUE(ui(w).picNew->hasPicture() && ui(w).picExisting->hasPicture())
        << "no thumbnail shown";
    EXPECT_TRUE(ui(w).picNew->picture().request.thumbnail);
    EXPECT_EQ(ui(w).picNew->picturePath(), newImage(3));
    EXPECT_EQ(ui(w).labelImageSizeNew->text(), "103 x 80")
        << "the photo's size, not the thumbnail's";
    EXPECT_EQ(ui(w).picExisting->picturePath(), existing);
    EXPECT_EQ(ui(w).labelImageSizeExisting->text(), "53 x 60");
    const int height = ui(w).picNew->height();

    // Two steps at once: the thumbnail of the entry passed never comes after the step.
    PaintLog painted(*ui(w).picNew);
    QTest::keyClick(ui(w).FileListImages, Qt::Key_Down);
    QTest::keyClick(ui(w).FileListImages, Qt::Key_Down);
    // One thread reads the thumbnails in turn: once the last one asked for is read, so is each
    // before it.
    w.pictures().request(newImage(4), pictures::PictureRequest::Thumbnail()).waitForFinished();
    w.pictures().request(newImage(5), pictures::PictureRequest::Thumbnail()).waitForFinished();
    QCoreApplication::processEvents();
    ui(w).picNew->repaint();
    EXPECT_FALSE(ui(w).picNew->hasPicture()) << "a thumbnail of an entry passed is shown";
    for (const QString& path : painted.paths) {
        EXPECT_EQ(path, newImage(5)) << "an entry passed was painted";
    }

    // Back on the photo with a thumbnail: once it decodes, the photo takes its place in a box of
    // the same height.
    QTest::keyClick(ui(w).FileListImages, Qt::Key_Up);
    QTest::keyClick(ui(w).FileListImages, Qt::Key_Up);
    gate.open();
    waitUntilShown();
    EXPECT_EQ(ui(w).picNew->picturePath(), newImage(3));
    EXPECT_FALSE(ui(w).picNew->picture().request.thumbnail);
    EXPECT_EQ(ui(w).labelImageSizeNew->text(), "103 x 80");
    EXPECT_EQ(ui(w).picNew->height(), height);
}

// A file written while it was read is read again as it now is, and its pair shows the file that
// was read; a decode the user stepped past is stopped and never read again.
TEST_F(SteppingTest, AFileChangedWhileReadIsReadAgainAndOneNoLongerWantedIsNot) {
    frmMain& w = *window;
    gate.open();
    std::mutex mutex;
    std::map<QString, int> decodes;
    std::atomic<bool> holdFour{false};
    const std::string rewritten = newImage(1).toStdString();
    w.pictures().setDecodeHook([&](const pictures::PictureKey& key, std::stop_token stop) {
        if (key.request.thumbnail) {
            return;
        }
        int count = 0;
        {
            std::lock_guard lock(mutex);
            count = ++decodes[key.path];
        }
        // Written anew between the look at the file and its reading.
        if (key.path == newImage(1) && count == 1) {
            WriteJpeg(rewritten, 121, 80);
        }
        while (holdFour && key.path == newImage(4) && !stop.stop_requested()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    const auto decodesOf = [&](const QString& path) {
        std::lock_guard lock(mutex);
        return decodes[path];
    };
    clickRow(1);
    waitUntilShown();
    EXPECT_EQ(ui(w).labelImageSizeNew->text(), "121 x 80")
        << "the file as it was before the change";
    EXPECT_EQ(decodesOf(newImage(1)), 2);
    EXPECT_EQ(ui(w).picNew->picture().file, files::IdentifyFile(rewritten))
        << "not the file that was shown";

    // Neither shown nor next to what is: row 4 was never decoded ahead, and row 0 does not
    // want it.
    w.pictures().waitForIdle();
    holdFour = true;
    clickRow(4);
    clickRow(0);
    waitUntilShown();
    holdFour = false;
    w.pictures().waitForIdle();
    QCoreApplication::processEvents();
    EXPECT_EQ(w.CurrentImagePath(), newImage(0));
    EXPECT_EQ(ui(w).labelImageSizeNew->text(), "100 x 80");
    EXPECT_EQ(decodesOf(newImage(4)), 1) << "a decode no longer wanted was read again";
}

// A held picture comes a turn of the event loop later, after a look at its file (slow, as on a
// file share): stepping between pairs already decoded never draws the boxes empty in between
// (unless the look takes longer than the window waits for it), and never draws a pair as
// another's.
TEST_F(SteppingTest, SteppingBetweenDecodedPairsNeverDrawsTheBoxesEmpty) {
    frmMain& w = *window;
    gate.open();
    for (const int row : {1, 3}) {
        clickRow(row);
        waitUntilShown();
    }
    w.pictures().setLookHook(
        [](const QString&) { std::this_thread::sleep_for(std::chrono::milliseconds(30)); });
    QElapsedTimer sinceStep;
    struct Drawn {
        bool picture;
        QString path;
        QString current;
        qint64 afterStep;
    };
    struct DrawLog : QObject {
        DrawLog(PictureBox& box, frmMain& window, const QElapsedTimer& sinceStep)
            : box_(box), window_(window), sinceStep_(sinceStep) {
            box.installEventFilter(this);
        }
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Paint) {
                drawn.push_back({box_.hasPicture(), box_.picturePath(), window_.CurrentImagePath(),
                                 sinceStep_.elapsed()});
            }
            return false;
        }
        PictureBox& box_;
        frmMain& window_;
        const QElapsedTimer& sinceStep_;
        std::vector<Drawn> drawn;
    };
    DrawLog newLog(*ui(w).picNew, w, sinceStep);
    DrawLog existingLog(*ui(w).picExisting, w, sinceStep);
    for (const int row : {1, 3, 1}) {
        sinceStep.start();
        clickRow(row);
        waitUntilShown();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return !newLog.drawn.empty() && newLog.drawn.back().path == newImage(row) &&
                       !existingLog.drawn.empty() &&
                       existingLog.drawn.back().path ==
                           FromCorePath(files::JoinPath(heads, name(row)));
            },
            30000))
            << "the pair of row " << row << " was never drawn";
    }
    w.pictures().setLookHook({});
    for (const DrawLog* log : {&newLog, &existingLog}) {
        for (const Drawn& drawn : log->drawn) {
            EXPECT_TRUE(drawn.picture || drawn.afterStep >= frmMain::kPairHoldMilliseconds)
                << "a box was drawn empty " << drawn.afterStep << " ms after the step to "
                << qPrintable(drawn.current);
            if (drawn.picture) {
                EXPECT_EQ(files::SplitAtLastSeparator(drawn.path).name,
                          files::SplitAtLastSeparator(drawn.current).name)
                    << "another entry's picture was drawn as this one's";
            }
        }
    }
}

}  // namespace
