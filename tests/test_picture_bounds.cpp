// No file can turn the picture loader against the program: every kind of bad file, asked for
// fitted and unscaled at 100, 150 and 200 % display scale, ends in a clear failure or in a
// rendition no larger than the picture and the box (the sanitizers' allocation limit stands for
// the memory bound here); and a decode no longer needed stops instead of running on.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImageReader>
#include <cmath>
#include <optional>
#include <stop_token>

#include "files/paths.h"
#include "files/qt_text.h"
#include "pictures/picture.h"
#include "pictures/picture_cache.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_images.h"

namespace {

using pictures::PictureError;
using pictures::PictureRequest;
using testing_support::BadPicture;
using testing_support::TempFolder;

// Damage inside JPEG data that keeps its end marker is found by libjpeg itself; Qt's reader
// alone shows such a picture as it decodes.
#ifdef LUNETRA_HAVE_LIBJPEG
constexpr std::optional<PictureError> kDamaged = PictureError::Incomplete;
#else
constexpr std::optional<PictureError> kDamaged = std::nullopt;
#endif

// What a kind of file gives: a failure, or (nothing) a picture shown.
struct BadFileCase {
    BadPicture kind;
    std::optional<PictureError> fitted;
    std::optional<PictureError> unscaled;
};

void PrintTo(const BadFileCase& c, std::ostream* out) {
    *out << testing_support::Name(c.kind);
}

constexpr int kBoxWidth = 265;  // a picture box's inner width and height at 100 %
constexpr int kBoxHeight = 430;

class BadFileLoaded : public ::testing::TestWithParam<BadFileCase> {
protected:
    void SetUp() override {
        const QByteArray bytes = testing_support::BadPictureBytes(GetParam().kind);
        testing_support::WriteBytes(folder.file("bad.jpg"),
                                    std::string_view(bytes.constData(), size_t(bytes.size())));
    }
    TempFolder folder;
};

TEST_P(BadFileLoaded, FailsClearlyOrStaysWithinTheBoxAndTheBound) {
    const QString path = files::FromCorePath(folder.file("bad.jpg"));
    for (const double scale : {1.0, 1.5, 2.0}) {
        const int width = static_cast<int>(std::ceil(kBoxWidth * scale));
        const QRect box(0, 0, width, static_cast<int>(std::ceil(kBoxHeight * scale)));
        for (const PictureRequest& request :
             {PictureRequest::Fitted(width), PictureRequest::Region(box)}) {
            const bool fitted = request.width > 0;
            SCOPED_TRACE(testing::Message()
                         << (fitted ? "fitted" : "unscaled") << " at " << scale * 100 << " %");
            const pictures::Picture picture = pictures::LoadPicture(path, request);
            const std::optional<PictureError> expected =
                fitted ? GetParam().fitted : GetParam().unscaled;
            if (expected) {
                EXPECT_EQ(picture.error, *expected) << "got: " << picture.reason();
                EXPECT_TRUE(picture.image.isNull());
                if (*expected == PictureError::TooLarge && picture.size.isValid()) {
                    // The size tells the user why: "20000 x 20000 pixels".
                    EXPECT_NE(
                        picture.reason().find(std::to_string(picture.size.width()) + " x " +
                                              std::to_string(picture.size.height()) + " pixels"),
                        std::string::npos)
                        << picture.reason();
                }
                continue;
            }
            ASSERT_FALSE(picture.error) << picture.reason();
            ASSERT_FALSE(picture.image.isNull());
            const QSize size = picture.size;
            if (fitted) {
                // Never wider than the box or than the picture itself, the height in proportion.
                EXPECT_EQ(picture.image.width(), std::min(width, size.width()));
                EXPECT_LE(picture.image.height(), size.height());
            } else {
                EXPECT_EQ(picture.image.size(), (box & QRect(QPoint(0, 0), size)).size());
            }
            EXPECT_LE(picture.bytes(), pictures::kDecodeLimitBytes);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, BadFileLoaded,
    ::testing::Values(
        BadFileCase{BadPicture::Empty, PictureError::EmptyFile, PictureError::EmptyFile},
        BadFileCase{BadPicture::Truncated, PictureError::Incomplete, PictureError::Incomplete},
        BadFileCase{BadPicture::NotAPicture, PictureError::NotAPicture, PictureError::NotAPicture},
        BadFileCase{BadPicture::HugeJpeg, PictureError::TooLarge, PictureError::TooLarge},
        BadFileCase{BadPicture::HugePng, PictureError::TooLarge, PictureError::TooLarge},
        BadFileCase{BadPicture::TallJpeg, kDamaged, kDamaged},
        BadFileCase{BadPicture::TallGifHeader, PictureError::Incomplete, PictureError::Incomplete},
        BadFileCase{BadPicture::TallGif, std::nullopt, std::nullopt},
        // The coefficients of the whole picture, whatever is shown of it: 1.2 GB.
        BadFileCase{BadPicture::ProgressiveHuge, PictureError::TooLarge, PictureError::TooLarge},
        BadFileCase{BadPicture::ProgressiveNoData, kDamaged, kDamaged},
        BadFileCase{BadPicture::CorruptData, kDamaged, kDamaged},
        BadFileCase{BadPicture::MissingData, kDamaged, kDamaged},
        BadFileCase{BadPicture::ManyScans, PictureError::Incomplete, PictureError::Incomplete},
        BadFileCase{BadPicture::PngNamedJpg, std::nullopt, std::nullopt}),
    [](const auto& info) { return std::string(testing_support::Name(info.param.kind)); });

// The damaged files are what the cases above say they are: whole JPEG streams, end marker and
// all, that Qt's reader decodes without a word, making up what is missing.
TEST(TestImages, DamageThatQtsReaderHides) {
    for (const BadPicture kind : {BadPicture::TallJpeg, BadPicture::ProgressiveNoData,
                                  BadPicture::CorruptData, BadPicture::MissingData}) {
        SCOPED_TRACE(testing_support::Name(kind));
        QByteArray bytes = testing_support::BadPictureBytes(kind);
        ASSERT_TRUE(bytes.endsWith(QByteArray("\xff\xd9", 2)));
        QBuffer buffer(&bytes);
        QImageReader reader(&buffer);
        reader.setScaledSize(QSize(1, 1));
        EXPECT_FALSE(reader.read().isNull()) << reader.errorString().toStdString();
    }
}

// A picture smaller than its box is decoded at its own size, not blown up to the box's: the
// painter scales it up, and no rendition ever has more pixels than the stored picture.
TEST(FittedRendition, OfASmallPictureIsThePictureItself) {
    TempFolder folder;
    testing_support::WriteJpeg(folder.file("small.jpg"), 60, 45, 6);
    const pictures::Picture picture = pictures::LoadPicture(
        files::FromCorePath(folder.file("small.jpg")), PictureRequest::Fitted(530));
    ASSERT_FALSE(picture.error) << picture.reason();
    EXPECT_EQ(picture.size, QSize(45, 60));
    EXPECT_EQ(picture.image.size(), QSize(45, 60));
}

// Asked to stop, a JPEG decode ends as Stopped at libjpeg's first look, without decoding the
// rest; not asked, the same decode goes through.
TEST(Decode, StopsWhenAskedTo) {
    TempFolder folder;
    testing_support::WriteJpeg(folder.file("a.jpg"), 640, 480);
    const QString path = files::FromCorePath(folder.file("a.jpg"));
    std::stop_source stop;
    stop.request_stop();
    const pictures::Picture stopped =
        pictures::LoadPicture(path, PictureRequest::Fitted(265), stop.get_token());
#ifdef LUNETRA_HAVE_LIBJPEG
    EXPECT_EQ(stopped.error, PictureError::Stopped) << stopped.reason();
    EXPECT_TRUE(stopped.image.isNull());
#endif
    const pictures::Picture whole = pictures::LoadPicture(path, PictureRequest::Fitted(265));
    EXPECT_FALSE(whole.error) << whole.reason();
}

// The decodes a cache no longer needs stop: with one thread busy on a large decode, the others
// queued behind it end as Stopped once the user has moved on, and are decoded anew when asked
// for again.
TEST(PictureCache, StopsTheDecodesNoLongerNeeded) {
    TempFolder folder;
    testing_support::WriteJpeg(folder.file("large.jpg"), 6000, 4000);
    testing_support::WriteJpeg(folder.file("b.jpg"), 64, 48);
    testing_support::WriteJpeg(folder.file("c.jpg"), 48, 64);
    const QString large = files::FromCorePath(folder.file("large.jpg"));
    const QString b = files::FromCorePath(folder.file("b.jpg"));
    const QString c = files::FromCorePath(folder.file("c.jpg"));
    const auto whole = PictureRequest::Region({});
    const auto fitted = PictureRequest::Fitted(265);

    pictures::PictureCache cache(1ll << 30, 1);
    QFuture<pictures::Picture> first = cache.request(large, whole);
    QFuture<pictures::Picture> second = cache.request(b, fitted);
    QFuture<pictures::Picture> third = cache.request(c, fitted);
    cache.cancelAllBut({{large, whole}});
    // Only while the large decode still runs were the others sure to be waiting behind it.
    const bool waiting = !first.isFinished();
    EXPECT_FALSE(first.result().error) << first.result().reason();
    if (!waiting) {
        GTEST_SKIP() << "the large picture was decoded before the others could be stopped";
    }
    EXPECT_EQ(second.result().error, PictureError::Stopped);
    EXPECT_EQ(third.result().error, PictureError::Stopped);
    EXPECT_EQ(cache.request(b, fitted).result().size, QSize(64, 48));
}

}  // namespace
