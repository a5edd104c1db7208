// One memory budget for every picture of the process: what a decode of a costly file holds is
// reserved before it starts and is all it holds; a share that can never fit is refused at once,
// one that waits can be stopped and never waits for good; decodes no longer wanted stop.
#include <gtest/gtest.h>

#include <QFile>
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <optional>
#include <stop_token>
#include <thread>

#include "files/qt_text.h"
#include "pictures/memory_budget.h"
#include "pictures/picture.h"
#include "pictures/picture_cache.h"
#include "tests/support/heap_peak.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_images.h"

namespace {

using pictures::MemoryBudget;
using pictures::PictureError;
using pictures::PictureRequest;
using testing_support::CornerImage;
using testing_support::TempFolder;
using Outcome = MemoryBudget::Reservation::Outcome;

constexpr std::int64_t kMegabyte = 1 << 20;

QString Write(const TempFolder& folder, const std::string& name, const QByteArray& bytes) {
    testing_support::WriteBytes(folder.file(name),
                                std::string_view(bytes.constData(), size_t(bytes.size())));
    return files::FromCorePath(folder.file(name));
}

// Files that cost memory without being large on screen, as a folder may hold them.
struct CostlyCase {
    const char* name;
    std::function<QByteArray()> bytes;
    QSize size;                         // the upright picture's size
    std::optional<PictureError> error;  // or why it is not shown
};
void PrintTo(const CostlyCase& c, std::ostream* out) {
    *out << c.name;
}

QByteArray OnItsSide(int width, int height) {
    return testing_support::JpegBytes(CornerImage(width, height), 6);
}

const CostlyCase kCostly[] = {
    {"CommentPadded",
     [] { return testing_support::PaddedJpeg(OnItsSide(640, 480), 0xfe, 24 * kMegabyte); },
     {480, 640},
     std::nullopt},
    {"ApplicationPadded",
     [] { return testing_support::PaddedJpeg(OnItsSide(640, 480), 0xe5, 24 * kMegabyte); },
     {480, 640},
     std::nullopt},
    // Where colour profiles stand: a decoder that keeps them for the profile keeps all of it.
    {"ProfileSegmentPadded",
     [] { return testing_support::PaddedJpeg(OnItsSide(640, 480), 0xe2, 24 * kMegabyte); },
     {480, 640},
     std::nullopt},
    {"HundredsOfScans",
     [] { return testing_support::HundredsOfScansJpeg(CornerImage(640, 480)); },
     {640, 480},
     std::nullopt},
    {"ThousandsOfScans",
     [] { return testing_support::ManyScanJpeg(CornerImage(64, 64), 1500); },
     {64, 64},
     PictureError::Incomplete},
    {"HugeHeader",
     [] { return testing_support::BadPictureBytes(testing_support::BadPicture::HugeJpeg); },
     {65500, 65500},
     PictureError::TooLarge},
};

class CostlyFile : public ::testing::TestWithParam<CostlyCase> {};

TEST_P(CostlyFile, HoldsNoMoreThanItsShareAndGivesItBack) {
    TempFolder folder;
    const QByteArray bytes = GetParam().bytes();
    const QString path = Write(folder, "costly.jpg", bytes);
    MemoryBudget budget(pictures::kProcessPictureBytes);
    pictures::Picture picture;
    const std::optional<std::int64_t> peak = testing_support::PeakHeapGrowth(
        [&] { picture = pictures::LoadPicture(path, PictureRequest::Fitted(265), {}, budget); });
    if (GetParam().error) {
        EXPECT_EQ(picture.error, *GetParam().error) << picture.reason();
        EXPECT_EQ(budget.reserved(), 0);
    } else {
        ASSERT_FALSE(picture.error) << picture.reason();
        EXPECT_EQ(picture.size, GetParam().size);
        EXPECT_EQ(picture.image.width(), std::min(265, GetParam().size.width()));
        EXPECT_EQ(budget.reserved(), picture.bytes()) << "the rendition keeps its share alone";
    }
    if (peak) {
        // What was reserved covers what was held; and the padding is paid for once, as the
        // file's bytes, not again as text.
        EXPECT_LE(*peak, budget.peak() + kMegabyte)
            << "held " << *peak << " bytes, reserved " << budget.peak();
        EXPECT_LE(*peak, bytes.size() + 8 * kMegabyte) << "held " << *peak / kMegabyte << " MB";
    }
    picture = {};
    EXPECT_EQ(budget.reserved(), 0) << "nothing held once the picture is gone";
}

INSTANTIATE_TEST_SUITE_P(Files, CostlyFile, ::testing::ValuesIn(kCostly),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MemoryBudget, AShareThatCanNeverFitIsRefusedAtOnce) {
    MemoryBudget budget(10 * kMegabyte);
    const MemoryBudget::Reservation share = budget.reserve(11 * kMegabyte, {});
    EXPECT_EQ(share.outcome(), Outcome::TooLarge);
    EXPECT_FALSE(share.granted());
    EXPECT_EQ(budget.reserved(), 0);
}

TEST(MemoryBudget, AWaitingShareIsGivenOnceADecodeGivesItsMemoryBack) {
    MemoryBudget budget(10 * kMegabyte);
    MemoryBudget::Reservation decoding = budget.reserve(8 * kMegabyte, {});
    ASSERT_TRUE(decoding.granted());
    auto waiting =
        std::async(std::launch::async, [&] { return budget.reserve(4 * kMegabyte, {}).outcome(); });
    EXPECT_EQ(waiting.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout)
        << "given while the budget could not hold it";
    decoding.keepOnly(2 * kMegabyte);  // the decode is done; its rendition stays
    EXPECT_EQ(waiting.get(), Outcome::Granted);
    EXPECT_LE(budget.peak(), budget.total());
}

TEST(MemoryBudget, AWaitingShareStopsWhenAsked) {
    MemoryBudget budget(10 * kMegabyte);
    const MemoryBudget::Reservation decoding = budget.reserve(8 * kMegabyte, {});
    std::stop_source stop;
    auto waiting = std::async(std::launch::async, [&] {
        return budget.reserve(4 * kMegabyte, stop.get_token()).outcome();
    });
    stop.request_stop();
    EXPECT_EQ(waiting.get(), Outcome::Stopped);
    EXPECT_EQ(budget.reserved(), 8 * kMegabyte);
}

// Only renditions held and no decode under way: nothing would give the memory back in time.
TEST(MemoryBudget, AShareOnlyHoldersCouldFreeIsNotWaitedForForever) {
    MemoryBudget budget(10 * kMegabyte);
    MemoryBudget::Reservation held = budget.reserve(8 * kMegabyte, {});
    held.keepOnly(8 * kMegabyte);
    EXPECT_EQ(budget.reserve(4 * kMegabyte, {}).outcome(), Outcome::TooLarge);
}

// A photo whose decode needs more than the budget can ever give is told as too large to show,
// with its size, at once; so is one whose file alone is more (its size is behind the padding).
TEST(MemoryBudget, APhotoThatCannotFitIsTooLargeToShow) {
    TempFolder folder;
    MemoryBudget budget(8 * kMegabyte);
    // The coefficients of the whole picture: 9 MB.
    const QString progressive = Write(
        folder, "progressive.jpg", testing_support::ProgressiveJpegBytes(CornerImage(2000, 1500)));
    pictures::Picture picture =
        pictures::LoadPicture(progressive, PictureRequest::Fitted(265), {}, budget);
    EXPECT_EQ(picture.error, PictureError::TooLarge) << picture.reason();
    EXPECT_EQ(picture.reason(), "The picture is too large to show: 2000 x 1500 pixels");

    const QString padded =
        Write(folder, "padded.jpg",
              testing_support::PaddedJpeg(OnItsSide(640, 480), 0xfe, 12 * kMegabyte));
    picture = pictures::LoadPicture(padded, PictureRequest::Fitted(265), {}, budget);
    EXPECT_EQ(picture.error, PictureError::TooLarge) << picture.reason();
    EXPECT_EQ(budget.reserved(), 0);
}

// Two caches and a view's own decodes on one budget of less than their files together: every
// picture is shown, one after another where they do not fit side by side, and what they hold at
// once never goes past the budget.
TEST(MemoryBudget, NeverExceededByEverythingThatDrawsFromIt) {
    TempFolder folder;
    std::vector<QString> paths;
    for (int i = 0; i < 8; ++i) {
        const QByteArray photo =
            i % 2 == 0 ? testing_support::ProgressiveJpegBytes(CornerImage(1600, 1200))
                       : OnItsSide(640, 480);
        paths.push_back(Write(folder, "p" + std::to_string(i) + ".jpg",
                              testing_support::PaddedJpeg(photo, 0xfe, 10 * kMegabyte)));
    }
    MemoryBudget budget(40 * kMegabyte);
    std::vector<pictures::Picture> shown;
    const std::optional<std::int64_t> peak = testing_support::PeakHeapGrowth([&] {
        pictures::PictureCache window(96 * kMegabyte, 4, budget);
        pictures::PictureCache other(96 * kMegabyte, 2, budget);
        std::vector<QFuture<pictures::Picture>> futures;
        for (const QString& path : paths) {
            futures.push_back(window.request(path, PictureRequest::Fitted(265)));
            futures.push_back(other.request(path, PictureRequest::Fitted(530)));
        }
        std::thread view([&] {
            for (const QString& path : paths) {
                pictures::LoadPicture(path, PictureRequest::Region(QRect(0, 0, 400, 300)), {},
                                      budget);
            }
        });
        for (QFuture<pictures::Picture>& future : futures) {
            shown.push_back(future.result());
        }
        view.join();
    });
    for (std::size_t i = 0; i < shown.size(); ++i) {
        EXPECT_FALSE(shown[i].error) << "picture " << i << ": " << shown[i].reason();
    }
    EXPECT_LE(budget.peak(), budget.total());
    if (peak) {
        // The caches' own threads, futures and lists beside the budget's pictures.
        EXPECT_LE(*peak, budget.total() + 2 * kMegabyte) << "held " << *peak / kMegabyte << " MB";
    }
    shown.clear();
    EXPECT_EQ(budget.reserved(), 0);
}

// Holds each decode at its start until it is let go or stopped.
struct HeldDecodes {
    std::atomic<bool> letGo{false};
    void operator()(const pictures::PictureKey&, std::stop_token stop) const {
        while (!letGo && !stop.stop_requested()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
};

// A decode that no view wants any more, because the view moved on or another view takes over
// the memory, stops: it neither holds a thread nor memory for a picture no one will see. A trim
// of the renditions held never stops a decode someone waits for.
TEST(PictureCache, StopsTheDecodesNoViewWantsAndTrimsOnlyWhatIsDecoded) {
    TempFolder folder;
    const QString path = Write(folder, "a.jpg", testing_support::JpegBytes(CornerImage(64, 48)));
    MemoryBudget budget(64 * kMegabyte);
    pictures::PictureCache cache(96 * kMegabyte, 1, budget);
    auto held = std::make_shared<HeldDecodes>();
    cache.setDecodeHook(
        [held](const pictures::PictureKey& key, std::stop_token stop) { (*held)(key, stop); });
    // More entries than the cache keeps: all are waited for, so all are decoded; what is held
    // afterwards is trimmed to what the cache keeps.
    std::vector<QFuture<pictures::Picture>> futures;
    for (int width = 1; width <= 70; ++width) {
        futures.push_back(cache.request(path, PictureRequest::Fitted(width)));
    }
    // The view moves on from the first six while they still wait.
    std::vector<pictures::PictureKey> needed;
    for (int width = 7; width <= 70; ++width) {
        needed.push_back({path, PictureRequest::Fitted(width)});
    }
    cache.cancelAllBut(needed);
    held->letGo = true;
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(futures[std::size_t(i)].result().error, PictureError::Stopped)
            << "entry " << i << " let go of was decoded all the same";
    }
    for (std::size_t i = 6; i < futures.size(); ++i) {
        EXPECT_FALSE(futures[i].result().error)
            << "entry " << i << " was stopped by a trim: " << futures[i].result().reason();
    }

    held->letGo = false;
    QFuture<pictures::Picture> running = cache.request(path, PictureRequest::Region({}));
    cache.dropAllBut({});
    EXPECT_EQ(running.result().error, PictureError::Stopped);
    EXPECT_EQ(cache.bytesHeld(), 0) << "decoded entries are dropped too";
    futures.clear();
    running = {};
    cache.waitForIdle();
    EXPECT_EQ(budget.reserved(), 0);
}

}  // namespace
