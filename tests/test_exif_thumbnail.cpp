// Finding the thumbnail a camera embeds in a photo's EXIF data, and nothing but it, whatever the
// bytes.
#include <gtest/gtest.h>

#include <QImage>

#include "pictures/exif_thumbnail.h"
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

}  // namespace
