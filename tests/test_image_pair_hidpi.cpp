// Pictures on a 200 % display: decoded for the screen's own pixels, so that they are sharp, and
// laid out in the same places as at 100 %.
#include <QTest>
#include <QtGlobal>
#include <algorithm>

#include "compare/compare_view.h"
#include "files/paths.h"
#include "tests/support/test_images.h"
#include "tests/support/window_fixture.h"

namespace {

using namespace testing_support;
using files::FromCorePath;

// Every window of this program at twice the scale, set before main makes the application, and by
// the program itself: wine hands no QT_ variable from the test runner on to a Windows program.
[[maybe_unused]] const bool kTwiceTheScale = qputenv("QT_SCALE_FACTOR", "2");

class HighDpi : public WindowTest {};

TEST_F(HighDpi, AFittedPictureIsDecodedAtTwiceTheBoxWidthAndDrawnAtTheBoxWidth) {
    const std::filesystem::path fresh = data.folder("new");
    WriteJpeg(files::JoinPath(fresh, "a.jpg"), 2000, 3000);
    writeSettings({Setting("HeadshotFolder", data.folder("heads")), Setting("LastFolder", fresh)});
    frmMain& w = start();
    w.show();
    ASSERT_TRUE(testing_support::WaitUntilExposed(w));
    ASSERT_DOUBLE_EQ(w.devicePixelRatioF(), 2.0);

    w.LoadImage(FromCorePath(files::JoinPath(fresh, "a.jpg")));
    w.WaitForIdle();
    PictureBox& box = *ui(w).picNew;
    const int inner = box.contentsRect().width();
    EXPECT_EQ(ui(w).labelImageSizeNew->text(), "2000 x 3000");
    EXPECT_EQ(box.drawnRect().width(), inner);
    // One decoded pixel to each pixel of the screen: not the blur of a 1x rendition blown up.
    EXPECT_EQ(box.picture().image.width(), 2 * inner);
    EXPECT_EQ(box.picture().image.height(), 3 * inner);
    // The box itself is where it is at 100 %: the layout is in logical pixels.
    EXPECT_EQ(box.width(), 267);
}

// At 1:1 the compare view puts one photo pixel on one pixel of the screen, not on two by two:
// columns one pixel wide stay one device pixel wide.
TEST_F(HighDpi, TheCompareViewAtOneToOneShowsEachPhotoPixelOnOneDevicePixel) {
    const std::filesystem::path fresh = data.folder("new");
    QImage stripes(900, 700, QImage::Format_RGB32);
    for (int x = 0; x < stripes.width(); ++x) {
        for (int y = 0; y < stripes.height(); ++y) {
            stripes.setPixelColor(x, y, x % 2 == 0 ? Qt::black : Qt::white);
        }
    }
    WriteJpeg(files::JoinPath(fresh, "a.jpg"), stripes, 0, 100);
    writeSettings({Setting("HeadshotFolder", data.folder("heads")), Setting("LastFolder", fresh)});
    frmMain& w = start();
    w.show();
    ASSERT_TRUE(testing_support::WaitUntilExposed(w));
    w.LoadImage(FromCorePath(files::JoinPath(fresh, "a.jpg")));
    w.WaitForIdle();
    w.ShowCompareView();
    w.WaitForIdle();
    compare::CompareView& view = *w.compareView();
    QTest::keyClick(&view, Qt::Key_1);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return view.picCompare->shown(compare::Side::New).full &&
                   view.picCompare->lastFrame().drawn[1] == QSize(900, 700);
        },
        30000));
    ASSERT_DOUBLE_EQ(view.zoom().devicePixelsPerPixel(compare::Side::New), 1);

    const QImage shown = view.picCompare->grab().toImage();
    ASSERT_DOUBLE_EQ(shown.devicePixelRatio(), 2.0);
    const compare::Rect target = view.zoom().visibleTarget(compare::Side::New);
    const int y = static_cast<int>((target.y + target.height / 2) * 2);
    const int from = static_cast<int>(target.x * 2) + 4;
    int changes = 0;
    for (int x = from; x < from + 40; ++x) {
        const bool light = qGray(shown.pixel(x, y)) > 128;
        const bool nextLight = qGray(shown.pixel(x + 1, y)) > 128;
        changes += light != nextLight ? 1 : 0;
    }
    // Every device pixel differs from the next one; two by two would change at every other.
    EXPECT_EQ(changes, 40);
    QTest::keyClick(&view, Qt::Key_Escape);
}

// Every kind of bad file, clicked on a 200 % display, where a fitted picture is asked for at
// twice the box's width: each is told or shown within its box, and none takes the window down.
TEST_F(HighDpi, BadFilesAreToldOrShownAndTheWindowGoesOn) {
    const std::filesystem::path fresh = data.folder("new");
    const std::filesystem::path heads = data.folder("heads");
    for (const BadPicture kind : AllBadPictures()) {
        const QByteArray bytes = BadPictureBytes(kind);
        const std::string name = std::string(Name(kind)) + ".jpg";
        WriteBytes(files::JoinPath(fresh, testing_support::Utf8Path(name)),
                   std::string_view(bytes.constData(), size_t(bytes.size())));
        WriteJpeg(files::JoinPath(heads, testing_support::Utf8Path(name)), 40, 60);
    }
    writeSettings({Setting("HeadshotFolder", heads), Setting("LastFolder", fresh)});
    frmMain& w = start();
    w.show();
    ASSERT_TRUE(testing_support::WaitUntilExposed(w));
    ASSERT_DOUBLE_EQ(w.devicePixelRatioF(), 2.0);

    for (int row = 0; row < ui(w).FileListImages->ListCount(); ++row) {
        const QString name = ui(w).FileListImages->List(row);
        const auto kind =
            std::find_if(AllBadPictures().begin(), AllBadPictures().end(),
                         [&](BadPicture k) { return name == QString(Name(k)) + ".jpg"; });
        ASSERT_NE(kind, AllBadPictures().end()) << name.toStdString();
        SCOPED_TRACE(Name(*kind));
        const char* reason = ReasonTold(*kind);
        ui(w).FileListImages->setCurrentRow(row);
        w.FileListImages_Click();
        w.WaitForIdle();
        EXPECT_EQ(ui(w).picNew->hasPicture(), reason == nullptr);
        if (reason != nullptr) {
            EXPECT_EQ(ui(w).labelImageSizeNew->text(), reason);
            EXPECT_TRUE(ui(w).picNew->problem().contains(
                FromCorePath(files::JoinPath(fresh, files::ToCorePath(name)))));
        }
        EXPECT_EQ(ui(w).labelImageSizeExisting->text(), "40 x 60");
        EXPECT_EQ(ui(w).cbCopyImage->text(), "<< Replace Image");
        if (ui(w).picNew->hasPicture()) {
            const int inner = ui(w).picNew->contentsRect().width();
            EXPECT_LE(ui(w).picNew->picture().image.width(), 2 * inner);
            ui(w).picNew->repaint();  // drawing a picture far taller than the window, scaled up
        }
    }
}

}  // namespace
