// Showing an image pair: sizes, counterparts, fitting, upright photos and files that cannot be
// shown.
#include <QApplication>
#include <QBuffer>
#include <QColorSpace>
#include <QImageReader>
#include <QTest>
#include <QWheelEvent>
#include <filesystem>

#include "pictures/picture.h"
#include "pictures/picture_cache.h"
#include "tests/support/heap_peak.h"
#include "tests/support/test_images.h"
#include "tests/support/window_fixture.h"
#include "window/layout.h"

namespace {

using namespace testing_support;
using files::FromCorePath;

bool Near(const QColor& actual, const QColor& expected) {
    return std::abs(actual.red() - expected.red()) < 60 &&
           std::abs(actual.green() - expected.green()) < 60 &&
           std::abs(actual.blue() - expected.blue()) < 60;
}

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
    EXPECT_TRUE(Near(CornerColour(upright, 1), Qt::red));
}

// The eight orientations a camera can write into the EXIF block, by what they do to the stored
// picture to show it upright.
struct Orientation {
    int exif;
    const char* name;
    bool turnsByAQuarter() const { return exif >= 5; }
};

void PrintTo(const Orientation& orientation, std::ostream* out) {
    *out << orientation.name << " (EXIF " << orientation.exif << ")";
}

const Orientation kOrientations[] = {
    {1, "Upright"},    {2, "Mirrored"},        {3, "UpsideDown"},  {4, "Flipped"},
    {5, "Transposed"}, {6, "TurnedClockwise"}, {7, "Transversed"}, {8, "TurnedAnticlockwise"},
};

class OrientedPicture : public ::testing::TestWithParam<Orientation> {
protected:
    TempFolder folder;
};

// A region decoded on its own must show what the same region of the whole upright picture
// shows.
TEST_P(OrientedPicture, RegionMatchesTheWholeUprightPicture) {
    const std::filesystem::path file = folder.file("photo.jpg");
    WriteJpeg(file, 240, 160, GetParam().exif);
    const QString path = FromCorePath(file);

    const pictures::Picture whole =
        pictures::LoadPicture(path, pictures::PictureRequest::Region({}));
    ASSERT_FALSE(whole.error) << whole.error.message();
    EXPECT_EQ(whole.size, GetParam().turnsByAQuarter() ? QSize(160, 240) : QSize(240, 160));

    const QRect region(0, 0, whole.size.width() * 3 / 4, whole.size.height() / 3);
    const pictures::Picture part =
        pictures::LoadPicture(path, pictures::PictureRequest::Region(region));
    ASSERT_FALSE(part.error) << part.error.message();
    ASSERT_EQ(part.image.size(), region.size());
    for (const QPoint at : {QPoint(5, 5), QPoint(region.width() - 6, 5),
                            QPoint(region.width() / 2, region.height() - 6)}) {
        EXPECT_TRUE(Near(part.image.pixelColor(at), whole.image.pixelColor(at)))
            << "at " << at.x() << "," << at.y();
    }
}

// A portrait of 160 x 240 upright, however the camera stored it, fitted to a width of 120 is
// 120 x 180 and upright: the size asked of the reader is turned with the picture.
TEST_P(OrientedPicture, FittedRenditionIsUprightAtTheWidthAsked) {
    const std::filesystem::path file = folder.file("portrait.jpg");
    const QSize stored = GetParam().turnsByAQuarter() ? QSize(240, 160) : QSize(160, 240);
    WriteJpeg(file, stored.width(), stored.height(), GetParam().exif);
    const QString path = FromCorePath(file);

    const pictures::Picture fitted =
        pictures::LoadPicture(path, pictures::PictureRequest::Fitted(120));
    ASSERT_FALSE(fitted.error) << fitted.error.message();
    EXPECT_EQ(fitted.size, QSize(160, 240));
    ASSERT_EQ(fitted.image.size(), QSize(120, 180));
    const pictures::Picture whole =
        pictures::LoadPicture(path, pictures::PictureRequest::Region({}));
    ASSERT_FALSE(whole.error) << whole.error.message();
    for (int corner = 0; corner < 4; ++corner) {
        EXPECT_TRUE(Near(CornerColour(fitted.image, corner), CornerColour(whole.image, corner)))
            << "corner " << corner;
    }
}

INSTANTIATE_TEST_SUITE_P(Exif, OrientedPicture, ::testing::ValuesIn(kOrientations),
                         [](const auto& info) { return std::string(info.param.name); });

// A fitted picture of a 50-megapixel photo is decoded at about the size shown. Its pixels at
// full size take 200 MB, more than Qt's reader allows by default (128 MB): decoding them first
// and scaling afterwards would show nothing at all.
TEST(LargePicture, FittedLoadHoldsLittleMemory) {
    TempFolder folder;
    const std::filesystem::path file = folder.file("large.jpg");
    WriteLargeJpeg(file, 8660, 5774);
    ASSERT_EQ(QImageReader::allocationLimit(), 128) << "Qt's default limit is not in force";

    pictures::Picture fitted;
    const std::optional<std::int64_t> peak = PeakHeapGrowth([&] {
        fitted = pictures::LoadPicture(FromCorePath(file), pictures::PictureRequest::Fitted(265));
    });
    ASSERT_FALSE(fitted.error) << fitted.error.message();
    EXPECT_EQ(fitted.size, QSize(8660, 5774));
    EXPECT_EQ(fitted.image.size(), QSize(265, 177));
    EXPECT_TRUE(Near(CornerColour(fitted.image, 3), Qt::white));
    EXPECT_EQ(QImageReader::allocationLimit(), 128) << "the reader's limit was lifted";
    // The file, a decode at an eighth of the size (1083 x 722) and the rendition: a few MB.
    constexpr std::int64_t kBound = 64ll << 20;
    if (peak) {
        EXPECT_LT(*peak, kBound) << "held " << *peak / (1 << 20) << " MB at once";
    }
}

// The cache holds no more than its budget however many pictures pass through it, and a file
// written anew is decoded anew.
// Colours as a colour-managed viewer shows them: a photo tagged with Adobe RGB converted to the
// screen's sRGB, a CMYK photo in its own colours, an untagged one as it is.
int ChannelDistance(QColor a, QColor b) {
    return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                     std::abs(a.blue() - b.blue())});
}

QColor CentreOf(const std::filesystem::path& file) {
    const pictures::Picture picture =
        pictures::LoadPicture(files::FromCorePath(file), pictures::PictureRequest::Fitted(40));
    EXPECT_FALSE(picture.error) << picture.error.message();
    return picture.image.pixelColor(picture.image.width() / 2, picture.image.height() / 2);
}

TEST(PictureColours, AProfileTaggedPhotoIsShownInSrgb) {
    testing_support::TempFolder folder;
    const QColor stored(40, 170, 60);
    QImage tagged(64, 64, QImage::Format_RGB32);
    tagged.fill(stored);
    tagged.setColorSpace(QColorSpace(QColorSpace::AdobeRgb));
    const std::filesystem::path file = folder.file("adobe.jpg");
    ASSERT_TRUE(tagged.save(files::FromCorePath(file), "JPEG", 98));
    const QColor expected = QColorSpace(QColorSpace::AdobeRgb)
                                .transformationToColorSpace(QColorSpace::SRgb)
                                .map(stored);
    ASSERT_GT(ChannelDistance(expected, stored), 20) << "a colour the conversion changes";
    const QColor shown = CentreOf(file);
    EXPECT_LE(ChannelDistance(shown, expected), 6)
        << "shown " << shown.name().toStdString() << ", sRGB " << expected.name().toStdString();

    QImage plain(64, 64, QImage::Format_RGB32);
    plain.fill(stored);
    const std::filesystem::path untagged = folder.file("plain.jpg");
    ASSERT_TRUE(plain.save(files::FromCorePath(untagged), "JPEG", 98));
    EXPECT_LE(ChannelDistance(CentreOf(untagged), stored), 6);
}

// A colour profile for pixels of another kind (a gray one in a colour photo) says nothing about
// the photo's colours: it is ignored, not applied.
TEST(PictureColours, AProfileOfAnotherKindIsIgnored) {
    testing_support::TempFolder folder;
    const QByteArray gray = testing_support::GrayIccProfile();
    ASSERT_TRUE(QColorSpace::fromIccProfile(gray).isValid()) << "a profile Qt would apply";
    QImage plain(64, 64, QImage::Format_RGB32);
    const QColor stored(128, 128, 128);
    plain.fill(stored);
    const QByteArray jpeg =
        testing_support::WithIccProfile(testing_support::JpegBytes(plain, 0, 98), gray);
    const std::filesystem::path file = folder.file("gray-profile.jpg");
    testing_support::WriteBytes(file, std::string_view(jpeg.constData(), size_t(jpeg.size())));
    const QColor shown = CentreOf(file);
    EXPECT_LE(ChannelDistance(shown, stored), 4) << "shown " << shown.name().toStdString();
}

TEST(PictureColours, ACmykPhotoIsShownInItsOwnColours) {
    testing_support::TempFolder folder;
    const std::filesystem::path file = folder.file("cmyk.jpg");
    // Full cyan ink: the colour cyan.
    testing_support::WriteCmykJpeg(file, 64, 64, 255, 0, 0, 0);
    EXPECT_LE(ChannelDistance(CentreOf(file), QColor(0, 255, 255)), 8)
        << CentreOf(file).name().toStdString();
}

TEST(PictureCache, StaysWithinItsBudgetAndFollowsTheFile) {
    TempFolder folder;
    const auto request = pictures::PictureRequest::Fitted(100);  // 100 x 100: 40000 bytes
    pictures::PictureCache cache(100'000, 2);
    for (int i = 0; i < 10; ++i) {
        const std::filesystem::path file = folder.file(std::to_string(i) + ".jpg");
        WriteJpeg(file, 64, 64);
        cache.request(FromCorePath(file), request).waitForFinished();
        EXPECT_LE(cache.bytesHeld(), 100'000);
    }
    const QString path = FromCorePath(folder.file("9.jpg"));
    EXPECT_EQ(cache.request(path, request).result().size, QSize(64, 64));
    WriteJpeg(folder.file("9.jpg"), 64, 32);
    EXPECT_EQ(cache.request(path, request).result().size, QSize(64, 32));
}

// A file is asked for in more than one way (fitted in one box, unscaled in the other, or after
// the check box changed): each request has a rendition of its own.
TEST(PictureCache, AFittedAndAnUnscaledRequestOfOneFileGetTheirOwnRenditions) {
    TempFolder folder;
    WriteJpeg(folder.file("a.jpg"), 400, 600);
    const QString path = FromCorePath(folder.file("a.jpg"));
    pictures::PictureCache cache;
    const auto fitted = pictures::PictureRequest::Fitted(100);
    const auto unscaled = pictures::PictureRequest::Region(QRect(0, 0, 250, 40));

    EXPECT_EQ(cache.request(path, fitted).result().image.size(), QSize(100, 150));
    const pictures::Picture region = cache.request(path, unscaled).result();
    EXPECT_EQ(region.image.size(), QSize(250, 40));
    EXPECT_EQ(region.region, QRect(0, 0, 250, 40));
    // Asked again, each comes back as it was.
    EXPECT_EQ(cache.request(path, fitted).result().image.size(), QSize(100, 150));
    EXPECT_EQ(cache.request(path, unscaled).result().image.size(), QSize(250, 40));
}

// A window with a headshot folder and a folder of new images.
class ImagePairTest : public WindowTest {
protected:
    void SetUp() override {
        heads = data.folder("heads");
        fresh = data.folder("new");
        writeSettings({Setting("HeadshotFolder", heads), Setting("LastFolder", fresh)});
        start();
    }
    QString newImage(std::string_view name) const {
        return FromCorePath(files::JoinPath(fresh, testing_support::Utf8Path(name)));
    }
    std::filesystem::path headshot(std::string_view name) const {
        return files::JoinPath(heads, testing_support::Utf8Path(name));
    }

    // What the box shows on the screen, in its own coordinates.
    static QImage Shown(PictureBox& box) { return box.grab().toImage(); }

    std::filesystem::path heads;
    std::filesystem::path fresh;
};

TEST_F(ImagePairTest, CounterpartShownThenCaptionGoesBackWithoutOne) {
    WriteJpeg(files::JoinPath(fresh, "smith.jpg"), 640, 480);
    WriteJpeg(headshot("smith.jpg"), 320, 400);
    WriteJpeg(files::JoinPath(fresh, "jones.jpg"), 300, 300);
    frmMain& w = *window;
    // A box without a picture is left as it is.
    w.picStretch(*ui(w).picExisting);
    EXPECT_EQ(ui(w).picExisting->height(), TwipsToPixels(5415));

    w.LoadImage(newImage("smith.jpg"));
    w.WaitForIdle();
    w.WaitForIdle();
    EXPECT_EQ(shownName(w), "smith.jpg");
    EXPECT_EQ(shownFolder(w), FromCorePath(fresh));
    // The true pixel sizes, not one less.
    EXPECT_EQ(ui(w).labelImageSizeNew->text(), "640 x 480");
    EXPECT_EQ(ui(w).labelImageSizeExisting->text(), "320 x 400");
    EXPECT_EQ(ui(w).cbCopyImage->text(), "<< Replace Image");
    EXPECT_EQ(ui(w).picExisting->pictureSize(), QSize(320, 400));

    w.LoadImage(newImage("jones.jpg"));
    w.WaitForIdle();
    w.WaitForIdle();
    EXPECT_EQ(ui(w).labelImageSizeNew->text(), "300 x 300");
    EXPECT_FALSE(ui(w).picExisting->hasPicture());
    EXPECT_EQ(ui(w).labelImageSizeExisting->text(), "");
    EXPECT_EQ(ui(w).cbCopyImage->text(), "<< Copy Image");
    // The left box keeps the height its last fit gave it.
    EXPECT_EQ(ui(w).picExisting->height(), TwipsToPixels(4000.0 * 400 / 320 - 50));
}

TEST_F(ImagePairTest, WithoutAHeadshotFolderNoCounterpartIsLookedFor) {
    WriteJpeg(files::JoinPath(fresh, "smith.jpg"), 64, 48);
    WriteJpeg(headshot("smith.jpg"), 32, 32);
    frmMain& w = *window;
    w.LoadImage(newImage("smith.jpg"));
    w.WaitForIdle();
    w.WaitForIdle();
    ASSERT_EQ(ui(w).cbCopyImage->text(), "<< Replace Image");

    // Started anew with no folder stored, and the folder picker start-up shows cancelled.
    window.reset();
    writeSettings({Setting("LastFolder", fresh)});
    dialogs.expectPickFolder("Set folder for existing headshots:", "");
    frmMain& again = start();
    ASSERT_TRUE(headshotFolder(again).isEmpty());
    again.LoadImage(newImage("smith.jpg"));
    again.WaitForIdle();
    again.WaitForIdle();
    EXPECT_FALSE(ui(again).picExisting->hasPicture());
    EXPECT_EQ(ui(again).cbCopyImage->text(), "<< Copy Image");
}

struct FitCase {
    const char* name;
    int width, height;
    int boxHeight;  // pixels
};

void PrintTo(const FitCase& c, std::ostream* out) {
    *out << c.name << " (" << c.width << " x " << c.height << ")";
}

class FittedHeight : public ImagePairTest, public ::testing::WithParamInterface<FitCase> {};

TEST_P(FittedHeight, BoxFollowsThePictureAndShowsAllOfIt) {
    const FitCase& c = GetParam();
    // Gray with a black band along the right and bottom tenth: a drawing that leaves out the
    // picture's far edges loses the band.
    QImage image(c.width, c.height, QImage::Format_RGB32);
    image.fill(QColor(128, 128, 128));
    for (int y = 0; y < c.height; ++y) {
        for (int x = 0; x < c.width; ++x) {
            if (x >= c.width * 9 / 10 || y >= c.height * 9 / 10) {
                image.setPixelColor(x, y, Qt::black);
            }
        }
    }
    WriteJpeg(files::JoinPath(fresh, "a.jpg"), image);
    frmMain& w = *window;
    const QRect before = ui(w).picNew->geometry();

    w.LoadImage(newImage("a.jpg"));
    w.WaitForIdle();
    w.WaitForIdle();
    w.picStretch(*ui(w).picNew);  // a second fit changes nothing

    PictureBox& box = *ui(w).picNew;
    EXPECT_EQ(box.height(), c.boxHeight);
    EXPECT_EQ(box.pos(), before.topLeft());
    EXPECT_EQ(box.width(), before.width());
    const QRect drawn = box.drawnRect();
    EXPECT_EQ(drawn.topLeft(), box.contentsRect().topLeft());
    EXPECT_EQ(drawn.width(), box.contentsRect().width());
    EXPECT_NEAR(drawn.height(), drawn.width() * double(c.height) / c.width, 1.0);
    if (drawn.height() >= 40) {
        const QImage shown = Shown(box);
        const auto at = [&](double fx, double fy) {
            return shown.pixelColor(drawn.left() + int(fx * drawn.width()),
                                    drawn.top() + int(fy * drawn.height()));
        };
        EXPECT_TRUE(Near(at(0.5, 0.5), QColor(128, 128, 128)));
        EXPECT_TRUE(Near(at(0.97, 0.5), Qt::black));
        EXPECT_TRUE(Near(at(0.5, 0.97), Qt::black));
        EXPECT_TRUE(Near(at(0.85, 0.5), QColor(128, 128, 128)));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, FittedHeight,
    ::testing::Values(FitCase{"Portrait2to3", 400, 600, TwipsToPixels(4000 * 1.5 - 50)},
                      FitCase{"Square", 300, 300, TwipsToPixels(3950)},
                      FitCase{"SmallerThanTheBox", 60, 45, TwipsToPixels(4000 * 0.75 - 50)},
                      // 4000 x 1/100 - 50 twips is below zero: frame and one row remain.
                      FitCase{"HundredTimesAsWide", 2000, 20, 3}),
    [](const auto& info) { return std::string(info.param.name); });

class NotFitted : public ImagePairTest, public ::testing::WithParamInterface<int> {};

TEST_P(NotFitted, PictureShownAtItsOwnSizeFromTheTopLeft) {
    WriteJpeg(files::JoinPath(fresh, "a.jpg"), 400, 600);
    frmMain& w = *window;
    ui(w).checkNoResizeRight->setValue(GetParam());
    const int heightBefore = ui(w).picNew->height();

    w.LoadImage(newImage("a.jpg"));
    w.WaitForIdle();
    w.WaitForIdle();

    EXPECT_EQ(ui(w).picNew->height(), heightBefore);
    EXPECT_EQ(ui(w).labelImageSizeNew->text(), "400 x 600");
    const QImage shown = Shown(*ui(w).picNew);
    const QPoint origin = ui(w).picNew->contentsRect().topLeft();
    // At its own size the red top-left quarter reaches 200 pixels across; scaled it would stop
    // at half the box's width.
    EXPECT_TRUE(Near(shown.pixelColor(origin + QPoint(150, 100)), Qt::red));
    EXPECT_TRUE(Near(shown.pixelColor(origin + QPoint(250, 100)), Qt::green));
    // Only what the box can show was decoded.
    EXPECT_LE(ui(w).picNew->picture().image.height(), ui(w).picNew->contentsRect().height());
}

INSTANTIATE_TEST_SUITE_P(CheckedAndGrayed, NotFitted, ::testing::Values(1, 2),
                         [](const auto& info) { return info.param == 1 ? "Checked" : "Grayed"; });

// Unscaled, a picture larger than its box can be seen whole: scroll bars, a drag and the wheel
// take the box over all of it, and the parts scrolled into view are decoded as they come.
TEST_F(ImagePairTest, AnUnscaledPictureScrollsToItsFarCorner) {
    WriteJpeg(files::JoinPath(fresh, "big.jpg"), 1200, 1600);
    frmMain& w = *window;
    w.show();
    ASSERT_TRUE(testing_support::WaitUntilExposed(w));
    ui(w).checkNoResizeRight->setValue(1);
    w.LoadImage(newImage("big.jpg"));
    w.WaitForIdle();
    w.WaitForIdle();
    PictureBox& box = *ui(w).picNew;
    ASSERT_TRUE(box.horizontalScrollBar()->isVisible());
    ASSERT_TRUE(box.verticalScrollBar()->isVisible());
    const QSize seen = box.visibleRegion().size();

    // The picture follows the hand.
    const QPoint middle = box.rect().center();
    QTest::mousePress(&box, Qt::LeftButton, {}, middle);
    QTest::mouseMove(&box, middle - QPoint(100, 50));
    QTest::mouseRelease(&box, Qt::LeftButton, {}, middle - QPoint(100, 50));
    EXPECT_EQ(box.scrollPosition(), QPoint(100, 50));
    QWheelEvent wheel(QPointF(middle), QPointF(box.mapToGlobal(middle)), {}, {0, -120},
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&box, &wheel);
    EXPECT_GT(box.scrollPosition().y(), 50);

    // The scroll bars go as far as the far corner, and the box shows it once decoded.
    box.horizontalScrollBar()->setValue(box.horizontalScrollBar()->maximum());
    box.verticalScrollBar()->setValue(box.verticalScrollBar()->maximum());
    EXPECT_EQ(box.scrollPosition(), QPoint(1200 - seen.width(), 1600 - seen.height()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return box.picture().region.contains(box.visibleRegion()); },
                                kPatienceMs));
    const QImage shown = Shown(box);
    const QPoint corner = box.contentsRect().topLeft() + QPoint(seen.width(), seen.height());
    EXPECT_TRUE(Near(shown.pixelColor(corner - QPoint(20, 20)), Qt::white));
    // The label and the size are still the picture's own.
    EXPECT_EQ(ui(w).labelImageSizeNew->text(), "1200 x 1600");
    EXPECT_EQ(box.pictureSize(), QSize(1200, 1600));

    // A fitted picture has nothing to scroll.
    ui(w).checkNoResizeRight->setValue(0);
    w.LoadImage(newImage("big.jpg"));
    w.WaitForIdle();
    w.WaitForIdle();
    EXPECT_FALSE(box.horizontalScrollBar()->isVisible());
    EXPECT_FALSE(box.verticalScrollBar()->isVisible());
}

TEST_F(ImagePairTest, ExifRotatedPhotoShownUprightWithItsUprightSize) {
    // Stored lying on its side, 600 x 400; upright it is a 400 x 600 portrait whose top right
    // is the stored top left.
    WriteJpeg(files::JoinPath(fresh, "turned.jpg"), 600, 400, 6);
    frmMain& w = *window;

    w.LoadImage(newImage("turned.jpg"));
    w.WaitForIdle();
    w.WaitForIdle();
    EXPECT_EQ(ui(w).labelImageSizeNew->text(), "400 x 600");
    EXPECT_EQ(ui(w).picNew->height(), TwipsToPixels(4000 * 1.5 - 50));
    const QImage shown = Shown(*ui(w).picNew);
    const QRect drawn = ui(w).picNew->drawnRect();
    const QPoint quarter(drawn.width() / 4, drawn.height() / 4);
    EXPECT_TRUE(Near(shown.pixelColor(drawn.topLeft() + quarter), Qt::blue));
    EXPECT_TRUE(
        Near(shown.pixelColor(drawn.topRight() + QPoint(-quarter.x(), quarter.y())), Qt::red));

    // Unscaled, the top-left corner of the upright picture is what the box shows.
    ui(w).checkNoResizeRight->setValue(1);
    w.LoadImage(newImage("turned.jpg"));
    w.WaitForIdle();
    w.WaitForIdle();
    EXPECT_TRUE(Near(
        Shown(*ui(w).picNew).pixelColor(ui(w).picNew->contentsRect().topLeft() + QPoint(20, 20)),
        Qt::blue));
}

// A file path is split at its last separator, also next to the root of the file system; a
// picture that cannot be loaded leaves the fields naming it and neither box showing the previous
// pair (there is no counterpart of that name).
struct RootCase {
    const char* label;
    const char* path;
    const char* folder;
    const char* name;
};

void PrintTo(const RootCase& c, std::ostream* out) {
    *out << c.label << " (" << c.path << ")";
}

class RootPath : public ImagePairTest, public ::testing::WithParamInterface<RootCase> {};

TEST_P(RootPath, FieldsNameTheFileAndThePreviousPairIsGone) {
    WriteJpeg(files::JoinPath(fresh, "smith.jpg"), 640, 480);
    WriteJpeg(headshot("smith.jpg"), 320, 400);
    frmMain& w = *window;
    w.LoadImage(newImage("smith.jpg"));
    w.WaitForIdle();
    w.WaitForIdle();

    w.LoadImage(GetParam().path);
    w.WaitForIdle();
    w.WaitForIdle();
    EXPECT_EQ(shownFolder(w), GetParam().folder);
    EXPECT_EQ(shownName(w), GetParam().name);
    EXPECT_FALSE(ui(w).picNew->hasPicture());
    EXPECT_EQ(ui(w).labelImageSizeNew->text(), "No such file or directory");
    EXPECT_FALSE(ui(w).picExisting->hasPicture());
    EXPECT_EQ(ui(w).labelImageSizeExisting->text(), "");
    EXPECT_EQ(ui(w).cbCopyImage->text(), "<< Copy Image");
}

// The root of a drive on Windows, of the one tree elsewhere.
const RootCase kRootCases[] = {
#ifdef _WIN32
    {"InTheRoot", "C:\\lunetra-missing.jpg", "C:", "lunetra-missing.jpg"},
    {"AfterADoubledRoot", "C:\\\\lunetra-missing.jpg", "C:\\", "lunetra-missing.jpg"},
#else
    {"InTheRoot", "/lunetra-missing.jpg", "", "lunetra-missing.jpg"},
    {"AfterADoubledRoot", "//lunetra-missing.jpg", "/", "lunetra-missing.jpg"},
#endif
};

INSTANTIATE_TEST_SUITE_P(Paths, RootPath, ::testing::ValuesIn(kRootCases),
                         [](const auto& info) { return std::string(info.param.label); });

// Files that cannot be shown, clicked in the list: the picture's box names the file and the
// reason and its size label gives the reason, with no message to answer so that stepping goes on;
// nothing crashes, and the window shows this file's pair, not the previous one: an empty right
// box, and the headshot of that name with its size and "<< Replace Image", so that the user sees
// what a copy would replace.
struct BadCase {
    std::optional<BadPicture> kind;  // nothing: the file is missing
    const char* reason;              // nothing: the picture is shown after all
};

const char* Label(const BadCase& c) {
    return c.kind ? Name(*c.kind) : "Missing";
}

void PrintTo(const BadCase& c, std::ostream* out) {
    *out << Label(c);
}

// Every kind of bad file, and a missing one, with what the message says of it.
std::vector<BadCase> BadCases() {
    std::vector<BadCase> cases = {{std::nullopt, "No such file or directory"}};
    for (const BadPicture kind : AllBadPictures()) {
        cases.push_back({kind, ReasonTold(kind)});
    }
    return cases;
}

class BadFile : public ImagePairTest, public ::testing::WithParamInterface<BadCase> {
protected:
    void writeBad(const std::filesystem::path& path) const {
        if (GetParam().kind) {
            const QByteArray bytes = BadPictureBytes(*GetParam().kind);
            WriteBytes(path, std::string_view(bytes.constData(), size_t(bytes.size())));
        }
    }
    void click(const QString& name) {
        ui(*window).FileListImages->Refresh();
        window->WaitForIdle();
        const auto found = ui(*window).FileListImages->findItems(name, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1);
        ui(*window).FileListImages->setCurrentItem(found.front());
        window->FileListImages_Click();
        window->WaitForIdle();
        window->WaitForIdle();
    }
};

TEST_P(BadFile, NewPictureToldAndItsCounterpartShown) {
    WriteJpeg(files::JoinPath(fresh, "good.jpg"), 640, 480);
    WriteJpeg(headshot("good.jpg"), 320, 400);
    WriteJpeg(files::JoinPath(fresh, "bad.jpg"), 100, 100);
    WriteJpeg(headshot("bad.jpg"), 200, 200);
    frmMain& w = *window;
    click("good.jpg");
    click("bad.jpg");  // listed while it was whole
    click("good.jpg");
    std::filesystem::remove(files::JoinPath(fresh, "bad.jpg"));
    writeBad(files::JoinPath(fresh, "bad.jpg"));
    ui(*window).FileListImages->setCurrentRow(0);  // the list keeps the entry even when it is gone

    ASSERT_EQ(ui(w).FileListImages->List(0), "bad.jpg");
    w.FileListImages_Click();
    w.WaitForIdle();
    w.WaitForIdle();

    EXPECT_EQ(shownName(w), "bad.jpg");
    EXPECT_EQ(ui(w).picNew->hasPicture(), GetParam().reason == nullptr);
    if (GetParam().reason) {
        EXPECT_EQ(ui(w).picNew->problem(), QStringLiteral("Could not show \"%1\": %2")
                                               .arg(newImage("bad.jpg"), GetParam().reason));
        EXPECT_EQ(ui(w).labelImageSizeNew->text(), GetParam().reason);
    }
    EXPECT_EQ(ui(w).picExisting->pictureSize(), QSize(200, 200));
    EXPECT_EQ(ui(w).labelImageSizeExisting->text(), "200 x 200");
    EXPECT_EQ(ui(w).cbCopyImage->text(), "<< Replace Image");
    EXPECT_EQ(ui(w).FileListImages->toolTip(), "bad.jpg");
    // The next photo shows as always.
    ui(*window).FileListImages->setCurrentRow(1);
    w.FileListImages_Click();
    w.WaitForIdle();
    w.WaitForIdle();
    EXPECT_EQ(ui(w).labelImageSizeNew->text(), "640 x 480");
}

// A counterpart that cannot be shown leaves the left box empty rather than showing the previous
// pair's headshot; the button still says a headshot would be replaced.
TEST_P(BadFile, CounterpartToldAfterTheNewPictureIsShown) {
    WriteJpeg(files::JoinPath(fresh, "good.jpg"), 640, 480);
    WriteJpeg(headshot("good.jpg"), 320, 400);
    WriteJpeg(files::JoinPath(fresh, "other.jpg"), 300, 450);
    frmMain& w = *window;
    w.LoadImage(newImage("good.jpg"));
    w.WaitForIdle();
    w.WaitForIdle();
    if (!GetParam().kind) {
        GTEST_SKIP() << "a missing counterpart is no failure: there is none";
    }
    writeBad(headshot("other.jpg"));

    click("other.jpg");

    EXPECT_EQ(ui(w).labelImageSizeNew->text(), "300 x 450");
    EXPECT_EQ(ui(w).picNew->height(), TwipsToPixels(4000 * 1.5 - 50));
    EXPECT_EQ(ui(w).picExisting->hasPicture(), GetParam().reason == nullptr);
    if (GetParam().reason == nullptr) {
        return;
    }
    EXPECT_EQ(ui(w).picExisting->problem(),
              QStringLiteral("Could not show \"%1\": %2")
                  .arg(FromCorePath(headshot("other.jpg")), GetParam().reason));
    EXPECT_EQ(ui(w).labelImageSizeExisting->text(), GetParam().reason);
    EXPECT_EQ(ui(w).cbCopyImage->text(), "<< Replace Image");
}

INSTANTIATE_TEST_SUITE_P(Files, BadFile, ::testing::ValuesIn(BadCases()),
                         [](const auto& info) { return std::string(Label(info.param)); });

}  // namespace
