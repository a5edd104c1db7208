// Showing an image pair: sizes, counterparts, fitting, upright photos and files that cannot be
// shown.
#include <QBuffer>
#include <QImageReader>

#include "tests/support/test_images.h"
#include "tests/support/window_fixture.h"

namespace {

using namespace testing_support;

// The test pictures are what the rest of the tests stand on: an EXIF orientation written by hand
// must be one that Qt's reader understands.
TEST(TestImages, ExifOrientationIsReadBack) {
    QByteArray jpeg = JpegBytes(CornerImage(60, 40), 6);
    QBuffer buffer(&jpeg);
    QImageReader reader(&buffer);
    EXPECT_EQ(reader.size(), QSize(60, 40));
    EXPECT_EQ(reader.transformation(), QImageIOHandler::TransformationRotate90);
    reader.setAutoTransform(true);
    const QImage upright = reader.read();
    ASSERT_EQ(upright.size(), QSize(40, 60));
    // Turned clockwise, the stored top left (red) is now top right.
    EXPECT_EQ(CornerColour(upright, 1).red() > 200 && CornerColour(upright, 1).green() < 60, true);
}

}  // namespace
