// Finding the thumbnail a camera embeds in a photo's EXIF data, and nothing but it, whatever the
// bytes.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <functional>
#include <ostream>
#include <stop_token>

#include "pictures/exif_thumbnail.h"
#include "pictures/picture.h"
#include "tests/support/test_images.h"
#include "tools/jpeg_exif.h"

namespace {

using testing_support::JpegBytes;

QImage Filled(int width, int height, QRgb colour) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

class ExifThumbnailTest : public ::testing::Test {
protected:
    const QByteArray thumbnail = JpegBytes(Filled(160, 120, qRgb(200, 40, 40)));
    const QByteArray photo = JpegBytes(Filled(640, 480, qRgb(20, 90, 200)));
    const QByteArray withThumbnail = jpeg_exif::WithThumbnail(photo, thumbnail, 6);
};

TEST_F(ExifThumbnailTest, FindsTheEmbeddedThumbnailAndItDecodes) {
    const QByteArray found = pictures::ExifThumbnail(withThumbnail);
    ASSERT_EQ(found, thumbnail) << "found " << found.size() << " bytes";
    EXPECT_EQ(QImage::fromData(found).size(), QSize(160, 120));
}

TEST_F(ExifThumbnailTest, NoneWithoutOne) {
    EXPECT_TRUE(pictures::ExifThumbnail(photo).isEmpty()) << "no EXIF at all";
    EXPECT_TRUE(pictures::ExifThumbnail(jpeg_exif::WithOrientation(photo, 6)).isEmpty())
        << "EXIF with the orientation only";
    EXPECT_TRUE(pictures::ExifThumbnail(QByteArray("not a picture")).isEmpty());
}

// A file cut anywhere (a download broken off, a card pulled): the thumbnail when it is whole in
// what is left, else nothing; never a read past the end (the sanitizer build tells).
TEST_F(ExifThumbnailTest, AFileCutAnywhereGivesTheWholeThumbnailOrNone) {
    for (qsizetype length = 0; length < withThumbnail.size() && length < 4096; ++length) {
        const QByteArray found =
            pictures::ExifThumbnail(QByteArrayView(withThumbnail).first(length));
        EXPECT_TRUE(found.isEmpty() || found == thumbnail) << "cut after " << length << " bytes";
    }
}

// Each byte of the EXIF segment changed in turn: whatever is found lies within the file and is
// no larger than it.
TEST_F(ExifThumbnailTest, DamagedExifDataNeverReachesOutside) {
    const qsizetype segmentEnd = withThumbnail.size() - photo.size() + 20;
    for (qsizetype at = 2; at < segmentEnd; ++at) {
        for (const char value : {'\x00', '\xff', '\x7f'}) {
            QByteArray damaged = withThumbnail;
            damaged[at] = value;
            const QByteArray found = pictures::ExifThumbnail(damaged);
            EXPECT_LE(found.size(), damaged.size()) << "byte " << at << " set to " << int(value);
            if (!found.isEmpty()) {
                EXPECT_TRUE(damaged.contains(found)) << "byte " << at;
            }
        }
    }
}

// What the window shows while a photo decodes: the thumbnail upright and cut to the photo's
// proportions, with the photo's own size.
struct ThumbnailCase {
    const char* name;
    QSize photo;          // as stored
    int orientation;      // the photo's EXIF orientation
    QSize thumbnail;      // as stored, the photo in its middle, black bands around it
    QSize photoInside;    // the part of the thumbnail that is the photo
    QSize shown;          // the thumbnail as shown, upright
    QSize size;           // the photo's upright size
};
void PrintTo(const ThumbnailCase& c, std::ostream* out) {
    *out << c.name;
}

class LoadThumbnailTest : public ::testing::TestWithParam<ThumbnailCase> {
protected:
    QString write(const QByteArray& bytes) {
        const QString path = folder.filePath("photo.jpg");
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
        return path;
    }
    QTemporaryDir folder;
};

TEST_P(LoadThumbnailTest, ShowsTheThumbnailUprightWithThePhotosSize) {
    const ThumbnailCase& c = GetParam();
    QImage thumbnail = Filled(c.thumbnail.width(), c.thumbnail.height(), qRgb(0, 0, 0));
    {
        QPainter painter(&thumbnail);
        const QSize bands = (c.thumbnail - c.photoInside) / 2;
        painter.fillRect(QRect(QPoint(bands.width(), bands.height()), c.photoInside),
                         QColor(200, 40, 40));
    }
    const QByteArray photo = JpegBytes(Filled(c.photo.width(), c.photo.height(), qRgb(0, 90, 0)));
    const pictures::Picture shown = pictures::LoadThumbnail(
        write(jpeg_exif::WithThumbnail(photo, JpegBytes(thumbnail), c.orientation)));
    ASSERT_FALSE(shown.error) << shown.reason();
    EXPECT_EQ(shown.size, c.size) << "the photo's own size";
    EXPECT_EQ(shown.image.size(), c.shown);
    EXPECT_TRUE(shown.request.thumbnail);
    // No band is left at any edge (a pixel in: the edge row may be half band, half photo).
    for (const QPoint at : {QPoint(1, 1), QPoint(shown.image.width() - 2, shown.image.height() - 2)}) {
        EXPECT_GT(qRed(shown.image.pixel(at)), 150) << "a black band at " << at.x() << "," << at.y();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Thumbnails, LoadThumbnailTest,
    ::testing::Values(
        ThumbnailCase{"Upright", {600, 400}, 1, {150, 100}, {150, 100}, {150, 100}, {600, 400}},
        ThumbnailCase{"OnItsSide", {600, 400}, 6, {150, 100}, {150, 100}, {100, 150}, {400, 600}},
        ThumbnailCase{"BandsAboveAndBelow", {600, 400}, 1, {160, 120}, {160, 106}, {160, 107},
                      {600, 400}},
        ThumbnailCase{"BandsBesideOnItsSide", {400, 600}, 8, {160, 120}, {80, 120}, {120, 80},
                      {600, 400}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LoadThumbnailTest, NoneToShowIsToldAndAHugeOneIsNotDecoded) {
    const QByteArray photo = JpegBytes(Filled(640, 480, qRgb(20, 90, 200)));
    pictures::Picture none = pictures::LoadThumbnail(write(photo));
    EXPECT_EQ(none.error, pictures::PictureError::NotAPicture) << "a photo without a thumbnail";
    EXPECT_EQ(none.size, QSize(640, 480));

    // A thumbnail whose header claims 60000 x 60000 pixels is refused before it is decoded.
    QByteArray huge = JpegBytes(Filled(16, 16, qRgb(200, 40, 40)));
    const qsizetype frame = huge.indexOf(QByteArray("\xff\xc0", 2));
    ASSERT_GT(frame, 0);
    huge.replace(frame + 5, 4, QByteArray("\xea\x60\xea\x60", 4));
    none = pictures::LoadThumbnail(write(jpeg_exif::WithThumbnail(photo, huge)));
    EXPECT_EQ(none.error, pictures::PictureError::NotAPicture) << "a thumbnail of 3.6 gigapixels";

    EXPECT_EQ(pictures::LoadThumbnail(write("not a picture")).error,
              pictures::PictureError::NotAPicture);
    EXPECT_TRUE(pictures::LoadThumbnail(folder.filePath("missing.jpg")).error) << "no file";
}

// Thumbnails that are no thumbnails are not shown: one larger than the photo it stands for,
// and one of more scans than any camera writes (each a pass over the whole of it, on the one
// thread that shows every thumbnail), though Qt's reader decodes both.
struct RefusedCase {
    const char* name;
    QSize photo;
    std::function<QByteArray()> thumbnail;
};
void PrintTo(const RefusedCase& c, std::ostream* out) {
    *out << c.name;
}

class RefusedThumbnail : public ::testing::TestWithParam<RefusedCase> {
protected:
    QTemporaryDir folder;
};

TEST_P(RefusedThumbnail, IsNotShown) {
    const RefusedCase& c = GetParam();
    const QByteArray thumbnail = c.thumbnail();
    ASSERT_FALSE(QImage::fromData(thumbnail).isNull()) << "a thumbnail that decodes";
    const QByteArray photo = jpeg_exif::WithThumbnail(
        JpegBytes(Filled(c.photo.width(), c.photo.height(), qRgb(0, 90, 0))), thumbnail);
    ASSERT_EQ(pictures::ExifThumbnail(photo), thumbnail) << "the thumbnail is in the photo";
    const QString path = folder.filePath("photo.jpg");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(photo) == photo.size());
    file.close();
    const pictures::Picture shown = pictures::LoadThumbnail(path);
    EXPECT_EQ(shown.error, pictures::PictureError::NotAPicture)
        << "shown " << shown.image.width() << " x " << shown.image.height();
    EXPECT_EQ(shown.size, c.photo);
}

INSTANTIATE_TEST_SUITE_P(
    Thumbnails, RefusedThumbnail,
    ::testing::Values(RefusedCase{"LargerThanItsPhoto",
                                  {64, 48},
                                  [] { return JpegBytes(Filled(160, 120, qRgb(200, 40, 40))); }},
                      RefusedCase{"HundredsOfScans",
                                  {640, 480},
                                  [] {
                                      return testing_support::HundredsOfScansJpeg(
                                          testing_support::CornerImage(16, 12));
                                  }}),
    [](const auto& info) { return std::string(info.param.name); });

// A thumbnail no longer wanted is not decoded.
TEST_F(LoadThumbnailTest, StopsWhenAsked) {
    const QByteArray photo =
        jpeg_exif::WithThumbnail(JpegBytes(Filled(640, 480, qRgb(20, 90, 200))),
                                 JpegBytes(Filled(160, 120, qRgb(200, 40, 40))));
    const QString path = write(photo);
    std::stop_source stop;
    stop.request_stop();
    EXPECT_EQ(pictures::LoadThumbnail(path, stop.get_token()).error,
              pictures::PictureError::Stopped);
    EXPECT_FALSE(pictures::LoadThumbnail(path).error);
}

}  // namespace
