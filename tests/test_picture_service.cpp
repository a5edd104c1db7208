// The one picture service of the window and the compare view: a request never touches the disk
// on the caller's thread, answers come as queued calls, a file that changed while it was read is
// told apart from a decode no longer wanted, and a decode stops only once no view wants it.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QObject>
#include <QTest>
#include <atomic>
#include <chrono>
#include <memory>
#include <ostream>
#include <thread>

#include "files/qt_text.h"
#include "pictures/picture.h"
#include "pictures/picture_cache.h"
#include "tests/support/file_calls.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_images.h"

namespace {

using pictures::PictureCache;
using pictures::PictureError;
using pictures::PictureRequest;
using testing_support::TempFolder;

constexpr int kWait = 30000;

// Whether the rendition asked for is there in the cache already when the request comes.
struct LookCase {
    const char* name;
    bool held;
};
void PrintTo(const LookCase& look, std::ostream* out) {
    *out << look.name;
}

class RequestOnTheCallersThread : public ::testing::TestWithParam<LookCase> {};

// On a file share one look at a file takes a round trip or more: the window's thread, which
// asks, must answer the window manager meanwhile. Every call that names a file, made by the
// asking thread itself, is counted by the system.
TEST_P(RequestOnTheCallersThread, NamesNoFile) {
    std::string whyNot;
    // Outlives the cache, whose threads may have been started from the watched thread.
    const std::unique_ptr<testing_support::FileCallWatch> watch =
        testing_support::FileCallWatch::Make(whyNot);
    if (!watch) {
        GTEST_SKIP() << whyNot;
    }
    TempFolder folder;
    testing_support::WriteJpeg(folder.file("a.jpg"), 640, 480);
    const QString path = files::FromCorePath(folder.file("a.jpg"));
    const auto request = PictureRequest::Fitted(320);
    PictureCache cache;
    if (GetParam().held) {
        ASSERT_FALSE(cache.request(path, request).result().error);
    }
    QFuture<pictures::Picture> answer;
    const int calls = watch->callsOf([&] { answer = cache.request(path, request); }, whyNot);
    if (calls < 0) {
        GTEST_SKIP() << "the system does not let a thread be watched: " << whyNot;
    }
    EXPECT_EQ(calls, 0) << "the request looked at the disk on the caller's thread";
    const pictures::Picture picture = answer.result();
    EXPECT_FALSE(picture.error) << picture.reason();
    EXPECT_EQ(picture.image.size(), QSize(320, 240));
    EXPECT_EQ(picture.file, files::IdentifyFile(folder.file("a.jpg")))
        << "the picture carries the file as it was read";
}

INSTANTIATE_TEST_SUITE_P(HeldOrNot, RequestOnTheCallersThread,
                         ::testing::Values(LookCase{"Decoded", false}, LookCase{"Held", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A continuation never runs inside the code that attached it, also for a picture that is there
// already: that code may not be ready for it (a pair half set up, a list being changed).
TEST(PictureService, AnAnswerComesAsAQueuedCallAlsoWhenItIsThereAlready) {
    TempFolder folder;
    testing_support::WriteJpeg(folder.file("a.jpg"), 64, 48);
    const QString path = files::FromCorePath(folder.file("a.jpg"));
    PictureCache cache;
    QFuture<pictures::Picture> answer = cache.request(path, PictureRequest::Fitted(64));
    answer.waitForFinished();
    ASSERT_TRUE(answer.isFinished());

    QObject context;
    bool ran = false;
    pictures::WhenDone(answer, &context, [&](const pictures::Picture& picture) {
        ran = true;
        EXPECT_EQ(picture.size, QSize(64, 48));
    });
    EXPECT_FALSE(ran) << "the continuation ran inside the call that attached it";
    EXPECT_TRUE(QTest::qWaitFor([&] { return ran; }, kWait)) << "and never from the event loop";

    // Not once its context has gone.
    auto gone = std::make_unique<QObject>();
    bool ranAfter = false;
    pictures::WhenDone(answer, gone.get(), [&](const pictures::Picture&) { ranAfter = true; });
    gone.reset();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(ranAfter);
}

// A decode that read a file in the middle of a change says so (the view reads it again), and the
// file as it now is is decoded on the next request; a decode no view wants any more is Stopped,
// which is not a reason to read anything again.
TEST(PictureService, AFileChangedWhileReadIsToldApartFromADecodeNoLongerWanted) {
    TempFolder folder;
    const std::filesystem::path file = folder.file("a.jpg");
    testing_support::WriteJpeg(file, 64, 48);
    const QString path = files::FromCorePath(file);
    PictureCache cache;
    std::atomic<int> decodes{0};
    cache.setDecodeHook([&](const pictures::PictureKey&, std::stop_token) {
        // The first decode finds the file being written: after it was looked at, before it is
        // read.
        if (decodes++ == 0) {
            testing_support::WriteJpeg(file, 80, 40);
        }
    });
    const auto request = PictureRequest::Fitted(64);
    const pictures::Picture changed = cache.request(path, request).result();
    EXPECT_EQ(changed.error, PictureError::Changed) << changed.reason();
    EXPECT_NE(changed.error, PictureError::Stopped);
    const pictures::Picture again = cache.request(path, request).result();
    EXPECT_FALSE(again.error) << again.reason();
    EXPECT_EQ(again.size, QSize(80, 40));
    EXPECT_EQ(decodes, 2);

    // Held back until it is let go: no view wants it, so it stops.
    std::atomic<bool> held{true};
    cache.setDecodeHook([&](const pictures::PictureKey&, std::stop_token stop) {
        while (held && !stop.stop_requested()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    QFuture<pictures::Picture> unwanted = cache.request(path, PictureRequest::Fitted(32));
    cache.cancelAllBut({});
    EXPECT_EQ(unwanted.result().error, PictureError::Stopped) << unwanted.result().reason();
    held = false;
}

// The window and the compare view ask one service: a decode that both want goes on when one of
// them lets it go, and stops once neither wants it; and what one decoded the other gets without
// a decode of its own.
TEST(PictureService, ADecodeStopsOnlyOnceNoViewWantsIt) {
    TempFolder folder;
    testing_support::WriteJpeg(folder.file("a.jpg"), 64, 48);
    testing_support::WriteJpeg(folder.file("b.jpg"), 48, 64);
    const QString a = files::FromCorePath(folder.file("a.jpg"));
    const QString b = files::FromCorePath(folder.file("b.jpg"));
    PictureCache cache;
    const PictureCache::Viewer compare = cache.addViewer();
    std::atomic<bool> held{true};
    std::atomic<int> decodes{0};
    cache.setDecodeHook([&](const pictures::PictureKey&, std::stop_token stop) {
        ++decodes;
        while (held && !stop.stop_requested()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    const auto request = PictureRequest::Fitted(48);
    QFuture<pictures::Picture> windowsA = cache.request(a, request);
    QFuture<pictures::Picture> windowsB = cache.request(b, request);
    QFuture<pictures::Picture> comparesA = cache.request(a, request, compare);
    // The window moves on; the compare view still wants a.jpg.
    cache.cancelAllBut({});
    EXPECT_EQ(windowsB.result().error, PictureError::Stopped);
    EXPECT_FALSE(comparesA.isFinished() && comparesA.result().error == PictureError::Stopped)
        << "the window stopped a decode the compare view wants";
    held = false;
    EXPECT_FALSE(comparesA.result().error) << comparesA.result().reason();
    EXPECT_FALSE(windowsA.result().error) << "one decode answers both";

    // Decoded once, there for either.
    const int before = decodes;
    EXPECT_FALSE(cache.request(a, request).result().error);
    EXPECT_EQ(decodes, before) << "a rendition held was decoded again";

    held = true;
    QFuture<pictures::Picture> both = cache.request(b, request, compare);
    cache.request(b, request);
    cache.cancelAllBut({}, compare);
    cache.cancelAllBut({});
    EXPECT_EQ(both.result().error, PictureError::Stopped) << "no one wants it, yet it went on";
    held = false;
    cache.removeViewer(compare);
}

}  // namespace
