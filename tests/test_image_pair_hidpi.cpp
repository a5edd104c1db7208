// Pictures on a 200 % display: decoded for the screen's own pixels, so that they are sharp, and
// laid out in the same places as at 100 %.
#include <QTest>
#include <QtGlobal>

#include "files/paths.h"
#include "tests/support/test_images.h"
#include "tests/support/window_fixture.h"

namespace {

using namespace testing_support;
using files::FromUtf8;

// Every window of this program at twice the scale, set before main makes the application, and by
// the program itself: wine hands no QT_ variable from the test runner on to a Windows program.
[[maybe_unused]] const bool kTwiceTheScale = qputenv("QT_SCALE_FACTOR", "2");

class HighDpi : public WindowTest {};

TEST_F(HighDpi, AFittedPictureIsDecodedAtTwiceTheBoxWidthAndDrawnAtTheBoxWidth) {
    const std::string fresh = data.folder("new");
    WriteJpeg(files::JoinPath(fresh, "a.jpg"), 2000, 3000);
    writeSettings({"HeadshotFolder=" + data.folder("heads"), "LastFolder=" + fresh});
    frmMain& w = start();
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    ASSERT_DOUBLE_EQ(w.devicePixelRatioF(), 2.0);

    w.LoadImage(FromUtf8(files::JoinPath(fresh, "a.jpg")));
    PictureBox& box = *w.picNew;
    const int inner = box.contentsRect().width();
    EXPECT_EQ(w.labelImageSizeNew->text(), "2000 x 3000");
    EXPECT_EQ(box.drawnRect().width(), inner);
    // One decoded pixel to each pixel of the screen: not the blur of a 1x rendition blown up.
    EXPECT_EQ(box.picture().image.width(), 2 * inner);
    EXPECT_EQ(box.picture().image.height(), 3 * inner);
    // The box itself is where it is at 100 %: the layout is in logical pixels.
    EXPECT_EQ(box.width(), 267);
}

}  // namespace
