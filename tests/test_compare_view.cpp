// The compare view through the real window: opened by double-click and by the keyboard, stepped
// through the list, closed back onto the list; zoom, pan and alignment with the mouse and by keys
// alone; upright photos that sharpen once their full resolution is decoded.
#include <QAccessible>
#include <QApplication>
#include <QTest>
#include <QWheelEvent>
#include <atomic>
#include <filesystem>

#include "compare/compare_view.h"
#include "tests/support/test_images.h"
#include "tests/support/window_fixture.h"

namespace compare {
static void PrintTo(const ComparePair& pair, std::ostream* out) {
    *out << "{" << pair.newImage.toStdString() << ", " << pair.headshot.toStdString() << "}";
}
}  // namespace compare

namespace {

using namespace testing_support;
using compare::CompareView;
using compare::Side;

// Generous: a sanitized build on a busy machine decodes slowly.
constexpr int kWait = 30000;

bool Near(const QColor& actual, const QColor& expected) {
    return std::abs(actual.red() - expected.red()) < 60 &&
           std::abs(actual.green() - expected.green()) < 60 &&
           std::abs(actual.blue() - expected.blue()) < 60;
}

class CompareViewTest : public PairFoldersTest {
protected:
    void click(int row) {
        FileListBox& list = *ui(*window).FileListImages;
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {},
                          list.visualItemRect(list.item(row)).center());
    }
    CompareView& view() const {
        EXPECT_NE(window->compareView(), nullptr);
        return *window->compareView();
    }
    // Until both sides (or the one there is) have drawn a rendition: the first frame.
    bool waitForFirstFrame() const {
        return QTest::qWaitFor(
            [&] {
                const auto& frame = view().picCompare->lastFrame();
                const compare::ComparePair& pair = view().pair();
                return !frame.drawn[1].isEmpty() &&
                       (pair.headshot.isEmpty() || !frame.drawn[0].isEmpty());
            },
            kWait);
    }
    // A double-click as the system delivers one: a click, then the second press as a
    // double-click, then its release.
    static void doubleClick(QWidget* widget, QPoint at) {
        QTest::mouseClick(widget, Qt::LeftButton, {}, at);
        QTest::mouseDClick(widget, Qt::LeftButton, {}, at);
        QTest::mouseRelease(widget, Qt::LeftButton, {}, at);
    }
    // The keyboard is back in the window's list once the window is active again.
    bool waitForTheList() const {
        return QTest::qWaitFor(
            [&] { return QApplication::focusWidget() == ui(*window).FileListImages; }, kWait);
    }
    // Sends a key to whatever has the keyboard, as a person's key press goes.
    static void press(int key, Qt::KeyboardModifiers modifiers = {}) {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr) << "nothing has the keyboard";
        QTest::keyClick(focus, static_cast<Qt::Key>(key), modifiers);
    }
    // Shows the first entry and opens the view on it, once both photos' sizes are known.
    CompareView& openOnTheFirstEntry() {
        frmMain& w = startShown();
        click(0);
        w.ShowCompareView();
        w.WaitForIdle();
        CompareView& v = view();
        EXPECT_TRUE(waitForFirstFrame());
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return !v.zoom().photo(Side::Headshot).isEmpty(); }, kWait));
        return v;
    }
};

TEST_F(CompareViewTest, OpenedByADoubleClickSteppedThroughTheListAndClosedOntoIt) {
    WriteJpeg(files::JoinPath(fresh, "a.jpg"), 640, 480);
    WriteJpeg(files::JoinPath(heads, "a.jpg"), 300, 400);
    WriteJpeg(files::JoinPath(fresh, "b.jpg"), 480, 640);
    WriteJpeg(files::JoinPath(heads, "b.jpg"), 600, 800);
    WriteJpeg(files::JoinPath(fresh, "c.jpg"), 500, 500);  // a new photo without a headshot
    frmMain& w = startShown();
    click(0);
    ASSERT_EQ(shownName(w), "a.jpg");

    doubleClick(ui(w).picNew, ui(w).picNew->rect().center());
    CompareView& v = view();
    ASSERT_TRUE(v.isVisible());
    EXPECT_TRUE(v.isFullScreen());
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == &v; }, kWait));
    EXPECT_EQ(v.pair().newImage, newImage("a.jpg"));
    ASSERT_TRUE(waitForFirstFrame());
    EXPECT_TRUE(v.labelCompareNew->text().contains("a.jpg"))
        << qPrintable(v.labelCompareNew->text());
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return v.labelCompareNew->text().contains("640 x 480"); }, kWait))
        << qPrintable(v.labelCompareNew->text());
    EXPECT_TRUE(v.labelCompareExisting->text().contains("300 x 400"))
        << qPrintable(v.labelCompareExisting->text());
    EXPECT_EQ(v.windowTitle(), "Compare: a.jpg");
    // The window below takes no input meanwhile.
    EXPECT_EQ(QApplication::activeModalWidget(), &v);

    press(Qt::Key_Down);
    EXPECT_EQ(v.pair().newImage, newImage("b.jpg"));
    EXPECT_EQ(ui(w).FileListImages->currentRow(), 1);
    EXPECT_TRUE(ui(w).FileListImages->Selected(1));
    EXPECT_FALSE(ui(w).FileListImages->Selected(0));
    ASSERT_TRUE(waitForFirstFrame());
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return v.labelCompareExisting->text().contains("600 x 800"); }, kWait));

    press(Qt::Key_PageDown);
    EXPECT_EQ(v.pair(), (compare::ComparePair{newImage("c.jpg"), QString()}));
    ASSERT_TRUE(waitForFirstFrame());
    EXPECT_EQ(v.picCompare->shown(Side::Headshot).text, "No headshot");
    EXPECT_EQ(v.labelCompareExisting->text(), "No headshot");
    // At the end of the list the view stays where it is.
    press(Qt::Key_Down);
    EXPECT_EQ(v.pair().newImage, newImage("c.jpg"));
    press(Qt::Key_Up);
    EXPECT_EQ(v.pair().newImage, newImage("b.jpg"));

    press(Qt::Key_Escape);
    EXPECT_FALSE(v.isVisible());
    // Back on the list, on the entry the view closed on, and the window shows that pair.
    EXPECT_TRUE(waitForTheList());
    EXPECT_EQ(ui(w).FileListImages->currentRow(), 1);
    EXPECT_EQ(shownName(w), "b.jpg");
    w.WaitForIdle();
    EXPECT_EQ(ui(w).labelImageSizeNew->text(), "480 x 640");
    EXPECT_EQ(ui(w).cbCopyImage->text(), "<< Replace Image");
    // Nothing stays decoded once the view is closed.
    EXPECT_EQ(v.renditions().bytesHeld(), 0);

    // A double-click on a list entry opens it; a double-click in the view closes it.
    FileListBox& list = *ui(w).FileListImages;
    doubleClick(list.viewport(), list.visualItemRect(list.item(2)).center());
    ASSERT_TRUE(v.isVisible());
    EXPECT_EQ(v.pair().newImage, newImage("c.jpg"));
    doubleClick(v.picCompare, v.picCompare->rect().center());
    EXPECT_FALSE(v.isVisible());
    EXPECT_EQ(shownName(w), "c.jpg");
}

// The view draws from the window's one picture service: what it decoded is held there within the
// one budget, so that opening it again on the same pair decodes nothing anew, and what it holds
// is the service's own pictures, not copies beside them.
TEST_F(CompareViewTest, DrawsFromTheWindowsPictureServiceWithoutDecodingTwice) {
    WriteJpeg(files::JoinPath(fresh, "a.jpg"), 1600, 1200);
    WriteJpeg(files::JoinPath(heads, "a.jpg"), 1200, 1600);
    WriteJpeg(files::JoinPath(fresh, "b.jpg"), 1600, 1200);
    std::atomic<int> decodes{0};
    CompareView& v = openOnTheFirstEntry();
    frmMain& w = *window;
    ASSERT_TRUE(QTest::qWaitFor([&] { return v.renditions().decodesUnderWay() == 0; }, kWait));
    EXPECT_GE(w.pictures().bytesHeld(), v.renditions().bytesHeld())
        << "the view's pictures are not the service's";
    w.pictures().setDecodeHook([&](const pictures::PictureKey&, std::stop_token) { ++decodes; });
    press(Qt::Key_Escape);
    ASSERT_FALSE(v.isVisible());
    EXPECT_EQ(v.renditions().bytesHeld(), 0);
    w.ShowCompareView();
    ASSERT_TRUE(waitForFirstFrame());
    ASSERT_TRUE(QTest::qWaitFor([&] { return v.renditions().decodesUnderWay() == 0; }, kWait));
    EXPECT_EQ(decodes, 0) << "the pair and its neighbour were decoded again";
    w.pictures().setDecodeHook({});
    v.close();
}

// Keys only: Enter opens, and every feature of the view answers a key; the keys are listed.
TEST_F(CompareViewTest, EverythingWorksByKeyboardAlone) {
    WriteJpeg(files::JoinPath(fresh, "a.jpg"), 1600, 1200);
    WriteJpeg(files::JoinPath(heads, "a.jpg"), 800, 600);
    WriteJpeg(files::JoinPath(fresh, "b.jpg"), 1200, 1600);
    frmMain& w = startShown();
    ui(w).FileListImages->setFocus();
    ui(w).FileListImages->setCurrentRow(0);
    press(Qt::Key_Return);
    CompareView& v = view();
    ASSERT_TRUE(v.isVisible());
    ASSERT_TRUE(waitForFirstFrame());
    EXPECT_EQ(v.pair().newImage, newImage("a.jpg"));
    const compare::CompareZoom& zoom = v.zoom();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !zoom.photo(Side::Headshot).isEmpty(); }, kWait));
    EXPECT_TRUE(zoom.isFitted());

    press(Qt::Key_1);
    EXPECT_TRUE(zoom.isOneToOne());
    EXPECT_DOUBLE_EQ(zoom.devicePixelsPerPixel(Side::New), 1);
    press(Qt::Key_Z);
    EXPECT_TRUE(zoom.isFitted());
    press(Qt::Key_Z);
    EXPECT_TRUE(zoom.isOneToOne());
    press(Qt::Key_0);
    EXPECT_TRUE(zoom.isFitted());
    press(Qt::Key_Plus);
    press(Qt::Key_Plus);
    EXPECT_FALSE(zoom.isFitted());
    const double zoomed = zoom.devicePixelsPerPixel(Side::New);
    press(Qt::Key_Minus);
    EXPECT_LT(zoom.devicePixelsPerPixel(Side::New), zoomed);

    // Ctrl with the arrows moves both; A picks one side for the keys alone; R puts it back.
    const auto middle = [&](Side side) {
        return zoom.photoPointAt(side, zoom.pane(side).centre());
    };
    press(Qt::Key_1);
    const double before = middle(Side::New).x;
    press(Qt::Key_Right, Qt::ControlModifier);
    EXPECT_GT(middle(Side::New).x, before);
    EXPECT_NEAR(middle(Side::Headshot).x, middle(Side::New).x, 0.01);
    press(Qt::Key_A);
    EXPECT_EQ(v.keyboardAlone(), Side::Headshot);
    EXPECT_TRUE(v.picCompare->shown(Side::Headshot).highlighted);
    EXPECT_TRUE(v.labelCompareStatus->text().contains("headshot alone"))
        << qPrintable(v.labelCompareStatus->text());
    press(Qt::Key_Plus);
    EXPECT_GT(zoom.devicePixelsPerPixel(Side::Headshot), zoom.devicePixelsPerPixel(Side::New));
    press(Qt::Key_Down, Qt::ControlModifier);
    EXPECT_TRUE(zoom.isAligned());
    press(Qt::Key_A);
    press(Qt::Key_A);
    EXPECT_EQ(v.keyboardAlone(), std::nullopt);
    press(Qt::Key_R);
    EXPECT_FALSE(zoom.isAligned());

    // The wipe, its divider moved by the keys.
    press(Qt::Key_W);
    EXPECT_EQ(zoom.layout(), compare::Layout::Wipe);
    const double divider = zoom.divider();
    press(Qt::Key_Right);
    EXPECT_GT(zoom.divider(), divider);
    press(Qt::Key_W);
    EXPECT_EQ(zoom.layout(), compare::Layout::SideBySide);

    // The keys, in the help and the ? button's tooltip.
    press(Qt::Key_Question, Qt::ShiftModifier);
    EXPECT_TRUE(v.labelCompareHelp->isVisible());
    for (const char* keys : {"Z, 0, 1", "Shift", "Esc, Enter"}) {
        EXPECT_TRUE(v.labelCompareHelp->text().contains(keys)) << keys;
        EXPECT_TRUE(v.cbCompareHelp->toolTip().contains(keys)) << keys;
    }
    press(Qt::Key_F1);
    EXPECT_FALSE(v.labelCompareHelp->isVisible());
    // Escape closes the help before the view.
    press(Qt::Key_F1);
    press(Qt::Key_Escape);
    EXPECT_FALSE(v.labelCompareHelp->isVisible());
    EXPECT_TRUE(v.isVisible());
    // Every part has a name a screen reader can say.
    for (QWidget* part :
         std::initializer_list<QWidget*>{&v, v.picCompare, v.cbCompareHelp, v.labelCompareHelp}) {
        EXPECT_FALSE(part->accessibleName().isEmpty()) << qPrintable(part->objectName());
        EXPECT_FALSE(part->objectName().isEmpty());
    }
    EXPECT_TRUE(v.picCompare->accessibleDescription().contains("a.jpg"));

    press(Qt::Key_F11);
    EXPECT_FALSE(v.isFullScreen());
    press(Qt::Key_F11);
    EXPECT_TRUE(v.isFullScreen());

    press(Qt::Key_Down);
    EXPECT_EQ(v.pair().newImage, newImage("b.jpg"));
    // Zoom and position go on with the next pair.
    EXPECT_TRUE(zoom.isOneToOne());
    press(Qt::Key_Return);
    EXPECT_FALSE(v.isVisible());
    EXPECT_TRUE(waitForTheList());
    EXPECT_EQ(shownName(w), "b.jpg");
    // Space opens it too.
    press(Qt::Key_Space);
    EXPECT_TRUE(v.isVisible());
    press(Qt::Key_Escape);
}

// The mouse: the wheel zooms both about the pointer, a drag moves both, and with Shift either
// moves the side under the pointer alone.
TEST_F(CompareViewTest, TheWheelAndADragMoveBothOrWithShiftOneSide) {
    WriteJpeg(files::JoinPath(fresh, "a.jpg"), 1600, 1200);
    WriteJpeg(files::JoinPath(heads, "a.jpg"), 1600, 1200);
    CompareView& v = openOnTheFirstEntry();
    const compare::CompareZoom& zoom = v.zoom();
    QWidget* area = v.picCompare;
    const QPointF right(zoom.pane(Side::New).x + zoom.pane(Side::New).width * 0.7,
                        zoom.pane(Side::New).y + zoom.pane(Side::New).height * 0.4);
    const auto wheel = [&](int delta, Qt::KeyboardModifiers modifiers) {
        QWheelEvent event(right, area->mapToGlobal(right), {}, {0, delta}, Qt::NoButton, modifiers,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(area, &event);
    };
    const auto drag = [&](QPointF from, QPointF to, Qt::KeyboardModifiers modifiers) {
        QMouseEvent press(QEvent::MouseButtonPress, from, area->mapToGlobal(from), Qt::LeftButton,
                          Qt::LeftButton, modifiers);
        QApplication::sendEvent(area, &press);
        QMouseEvent move(QEvent::MouseMove, to, area->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                         modifiers);
        QApplication::sendEvent(area, &move);
        QMouseEvent release(QEvent::MouseButtonRelease, to, area->mapToGlobal(to), Qt::LeftButton,
                            Qt::NoButton, modifiers);
        QApplication::sendEvent(area, &release);
    };
    const compare::Point pointer{right.x(), right.y()};
    const compare::Point under = zoom.photoPointAt(Side::New, pointer);

    wheel(3 * 120, Qt::NoModifier);
    EXPECT_FALSE(zoom.isFitted());
    EXPECT_DOUBLE_EQ(zoom.devicePixelsPerPixel(Side::New),
                     zoom.devicePixelsPerPixel(Side::Headshot));
    EXPECT_NEAR(zoom.photoPointAt(Side::New, pointer).x, under.x, 0.01);

    const double before = zoom.photoPointAt(Side::Headshot, zoom.pane(Side::Headshot).centre()).x;
    drag(right, right + QPointF(-100, 0), Qt::NoModifier);
    EXPECT_GT(zoom.photoPointAt(Side::Headshot, zoom.pane(Side::Headshot).centre()).x, before);
    EXPECT_FALSE(zoom.isAligned());

    drag(right, right + QPointF(40, 30), Qt::ShiftModifier);
    EXPECT_TRUE(zoom.isAligned());
    wheel(120, Qt::ShiftModifier);
    EXPECT_GT(zoom.devicePixelsPerPixel(Side::New), zoom.devicePixelsPerPixel(Side::Headshot));
    EXPECT_TRUE(v.labelCompareStatus->text().contains("Aligned"))
        << qPrintable(v.labelCompareStatus->text());

    // The wipe's divider follows the pointer.
    QTest::keyClick(&v, Qt::Key_W);
    window->WaitForIdle();
    const QPointF at(area->width() * 0.3, area->height() * 0.5);
    QMouseEvent move(QEvent::MouseMove, at, area->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(area, &move);
    EXPECT_NEAR(zoom.divider(), at.x(), 1e-6);
    QTest::keyClick(&v, Qt::Key_Escape);
    window->WaitForIdle();
}

// The photos are upright, as the main window shows them; the first frame comes from a rendition
// at screen size, and at 1:1 the view sharpens to the full resolution once it is decoded.
TEST_F(CompareViewTest, UprightAtOnceAndSharpOnceTheFullResolutionArrives) {
    // Stored lying on its side, 2400 x 1600; upright a 1600 x 2400 portrait whose top left is
    // the stored bottom left (blue).
    WriteJpeg(files::JoinPath(fresh, "turned.jpg"), 2400, 1600, 6);
    WriteJpeg(files::JoinPath(heads, "turned.jpg"), 1600, 2400);
    CompareView& v = openOnTheFirstEntry();
    const compare::CompareZoom& zoom = v.zoom();
    EXPECT_EQ(zoom.photo(Side::New).width, 1600);
    EXPECT_TRUE(v.labelCompareNew->text().contains("1600 x 2400"))
        << qPrintable(v.labelCompareNew->text());
    // Fitted, a rendition about the size shown is drawn, not the whole photo scaled down, and
    // nothing larger is decoded.
    EXPECT_LT(v.picCompare->lastFrame().drawn[1].width(), 1600);
    ASSERT_TRUE(QTest::qWaitFor([&] { return v.renditions().decodesUnderWay() == 0; }, kWait));
    EXPECT_LT(v.renditions().bytesHeld(), 1600 * 2400 * 4);

    const QImage shown = v.picCompare->grab().toImage();
    const compare::Rect placed = zoom.placement(Side::New);
    const auto colourAt = [&](double across, double down) {
        return shown.pixelColor(int(placed.x + across * placed.width),
                                int(placed.y + down * placed.height));
    };
    EXPECT_TRUE(Near(colourAt(0.25, 0.25), Qt::blue));
    EXPECT_TRUE(Near(colourAt(0.75, 0.25), Qt::red));
    const compare::Rect left = zoom.placement(Side::Headshot);
    EXPECT_TRUE(Near(shown.pixelColor(int(left.x + left.width / 4), int(left.y + left.height / 4)),
                     Qt::red));

    QTest::keyClick(&v, Qt::Key_1);
    window->WaitForIdle();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const auto& frame = v.picCompare->lastFrame();
            return frame.drawn[1] == QSize(1600, 2400) && frame.drawn[0] == QSize(1600, 2400) &&
                   v.picCompare->shown(Side::New).full;
        },
        kWait))
        << "drawn " << v.picCompare->lastFrame().drawn[1].width() << " wide";
    QTest::keyClick(&v, Qt::Key_Escape);
    window->WaitForIdle();
}

// Stepping on drops what is no longer wanted; a photo that cannot be shown says so in its place,
// naming the file, and the view goes on.
TEST_F(CompareViewTest, SteppingOnDropsThePairsLeftAndTellsAPhotoThatCannotBeShown) {
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg", "d.jpg"}) {
        WriteJpeg(files::JoinPath(fresh, testing_support::Utf8Path(name)), 1200, 900);
        WriteJpeg(files::JoinPath(heads, testing_support::Utf8Path(name)), 900, 1200);
    }
    frmMain& w = startShown();
    click(0);
    std::filesystem::remove(files::JoinPath(fresh, "c.jpg"));
    const QByteArray broken = BadPictureBytes(BadPicture::Truncated);
    WriteBytes(files::JoinPath(fresh, "c.jpg"),
               std::string_view(broken.constData(), size_t(broken.size())));
    w.ShowCompareView();
    w.WaitForIdle();
    CompareView& v = view();
    ASSERT_TRUE(waitForFirstFrame());
    // At 1:1 every pair is decoded at full resolution too.
    QTest::keyClick(&v, Qt::Key_1);
    window->WaitForIdle();
    ASSERT_TRUE(QTest::qWaitFor([&] { return v.picCompare->shown(Side::New).full; }, kWait));
    QTest::keyClick(&v, Qt::Key_Down);
    window->WaitForIdle();
    ASSERT_TRUE(QTest::qWaitFor([&] { return v.picCompare->shown(Side::New).full; }, kWait));
    QTest::keyClick(&v, Qt::Key_Down);
    window->WaitForIdle();
    EXPECT_EQ(v.pair().newImage, newImage("c.jpg"));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !v.picCompare->shown(Side::New).text.isEmpty(); }, kWait));
    const QString told = v.picCompare->shown(Side::New).text;
    EXPECT_TRUE(told.contains(newImage("c.jpg"))) << qPrintable(told);
    EXPECT_TRUE(told.contains("incomplete")) << qPrintable(told);
    // Its headshot is shown all the same.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return !v.picCompare->lastFrame().drawn[0].isEmpty(); }, kWait));
    QTest::keyClick(&v, Qt::Key_Down);
    window->WaitForIdle();
    EXPECT_EQ(v.pair().newImage, newImage("d.jpg"));
    ASSERT_TRUE(waitForFirstFrame());
    // Only the pair shown (at full resolution) and its neighbour's first frame are held: the
    // pairs stepped past went, a.jpg's and b.jpg's full resolution among them.
    EXPECT_TRUE(QTest::qWaitFor([&] { return v.renditions().decodesUnderWay() == 0; }, kWait));
    EXPECT_TRUE(v.picCompare->shown(Side::New).full);
    EXPECT_LT(v.renditions().bytesHeld(), 2 * (1200 * 900 * 4) + (4 << 20));
    QTest::keyClick(&v, Qt::Key_Escape);
    window->WaitForIdle();
    // Closing on the damaged photo's neighbour shows that one; no message was needed.
    EXPECT_EQ(shownName(w), "d.jpg");
}

// The window's actions from inside the view, with the window's keys, questions and marks: Alt+R
// replaces and moves on, Delete deletes and shows the photo in its place, Ctrl+Z takes either
// back; the header tells the place and the mark.
TEST_F(CompareViewTest, ReplaceDeleteAndUndoWithTheWindowsKeysAndItsQuestion) {
    WriteJpeg(files::JoinPath(fresh, "a.jpg"), 640, 480);
    WriteJpeg(files::JoinPath(heads, "a.jpg"), 300, 400);
    WriteJpeg(files::JoinPath(fresh, "b.jpg"), 480, 640);
    WriteJpeg(files::JoinPath(heads, "b.jpg"), 600, 800);
    WriteJpeg(files::JoinPath(fresh, "c.jpg"), 500, 500);
    const std::string oldA = ReadBytes(files::JoinPath(heads, "a.jpg"));
    CompareView& v = openOnTheFirstEntry();
    window->WaitForMarks();
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return v.labelCompareStatus->text().contains("Replaces"); }, kWait));
    EXPECT_TRUE(v.labelCompareStatus->text().startsWith("1 of 3 \u00b7 Replaces its headshot"))
        << v.labelCompareStatus->text().toStdString();
    EXPECT_TRUE(v.labelCompareExisting->text().contains("in heads"))
        << v.labelCompareExisting->text().toStdString();

    QTest::keyClick(&v, Qt::Key_R, Qt::AltModifier);
    window->WaitForIdle();
    EXPECT_EQ(ReadBytes(files::JoinPath(heads, "a.jpg")),
              ReadBytes(files::JoinPath(fresh, "a.jpg")));
    EXPECT_EQ(v.pair().newImage.toStdString(), files::JoinPath(fresh, "b.jpg"));
    EXPECT_TRUE(v.labelCompareStatus->text().startsWith("2 of 3"));

    dialogs.expectQuestion("Delete Images", "Delete all selected images?", true);
    QTest::keyClick(&v, Qt::Key_Delete);
    window->WaitForIdle();
    dialogs.verify();
    EXPECT_FALSE(files::FileExists(files::JoinPath(fresh, "b.jpg")));
    EXPECT_EQ(v.pair().newImage.toStdString(), files::JoinPath(fresh, "c.jpg"));
    EXPECT_TRUE(v.labelCompareStatus->text().startsWith("2 of 2"));

    QTest::keyClick(&v, Qt::Key_Z, Qt::ControlModifier);
    window->WaitForIdle();
    EXPECT_TRUE(files::FileExists(files::JoinPath(fresh, "b.jpg")));
    QTest::keyClick(&v, Qt::Key_Z, Qt::ControlModifier);
    window->WaitForIdle();
    EXPECT_EQ(ReadBytes(files::JoinPath(heads, "a.jpg")), oldA);
    EXPECT_TRUE(v.isVisible());
    EXPECT_TRUE(CompareView::KeysText().contains("Down: on to the next without acting"));
}

// Two faces aligned by hand stay aligned on the next pair: the point of aligning them is to go
// through the folder that way.
TEST_F(CompareViewTest, AnAlignmentIsKeptWhenSteppingOn) {
    WriteJpeg(files::JoinPath(fresh, "a.jpg"), 640, 480);
    WriteJpeg(files::JoinPath(heads, "a.jpg"), 640, 480);
    WriteJpeg(files::JoinPath(fresh, "b.jpg"), 640, 480);
    WriteJpeg(files::JoinPath(heads, "b.jpg"), 640, 480);
    CompareView& v = openOnTheFirstEntry();
    QTest::keyClick(&v, Qt::Key_1);  // 1:1, where a pan can move
    QTest::keyClick(&v, Qt::Key_A);  // the keys move the headshot alone
    QTest::keyClick(&v, Qt::Key_Right, Qt::ControlModifier);
    window->WaitForIdle();
    ASSERT_TRUE(v.zoom().isAligned());
    QTest::keyClick(&v, Qt::Key_Down);
    window->WaitForIdle();
    ASSERT_EQ(v.pair().newImage.toStdString(), files::JoinPath(fresh, "b.jpg"));
    EXPECT_TRUE(v.zoom().isAligned()) << "the alignment went with the step";
}

}  // namespace
