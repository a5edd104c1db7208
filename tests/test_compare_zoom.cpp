// The compare view's zoom arithmetic: fitted, 1:1 on any resolution and display scale, zooming
// about the pointer, the edges of the photos, one position for both sides, and the alignment of
// one side against the other.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>

#include "compare/compare_zoom.h"

namespace compare {

// So that a failing check says which rectangle it was.
void PrintTo(const Rect& rect, std::ostream* out) {
    *out << "(" << rect.x << ", " << rect.y << ") " << rect.width << " x " << rect.height;
}
void PrintTo(const Point& point, std::ostream* out) {
    *out << "(" << point.x << ", " << point.y << ")";
}

}  // namespace compare

namespace {

using compare::CompareZoom;
using compare::kSides;
using compare::Layout;
using compare::Point;
using compare::Rect;
using compare::Side;
using compare::Size;

const char* Name(Side side) {
    return side == Side::Headshot ? "headshot" : "new photo";
}

// A pair as the tests show it: an area of a 1080p screen less the view's labels, unless a case
// says otherwise.
struct Pair {
    const char* name;
    Size headshot;
    Size photo;
    double ratio = 1;
    Layout layout = Layout::SideBySide;
    Size area{1920, 1040};
};

CompareZoom Shown(const Pair& pair) {
    CompareZoom zoom;
    zoom.setArea(pair.area, pair.ratio);
    zoom.setLayout(pair.layout);
    zoom.setPhotos(pair.headshot, pair.photo);
    zoom.fit();
    return zoom;
}

std::string NameOf(const ::testing::TestParamInfo<Pair>& info) {
    return info.param.name;
}

// One device pixel, in logical pixels, is as close as a placement can come.
double Pixel(const Pair& pair) {
    return 1 / pair.ratio + 1e-9;
}

// Where a side may be seen: its pane, and in a wipe its side of the divider.
Rect Region(const CompareZoom& zoom, Side side) {
    const Rect pane = zoom.pane(side);
    if (zoom.layout() != Layout::Wipe) {
        return pane;
    }
    const double split = zoom.divider();
    return side == Side::Headshot ? Rect{pane.x, pane.y, split - pane.x, pane.height}
                                  : Rect{split, pane.y, pane.right() - split, pane.height};
}

void PrintTo(const Pair& pair, std::ostream* out) {
    *out << pair.name;
}

const Pair kPairs[] = {
    {"SameSizeLandscape", {6000, 4000}, {6000, 4000}},
    {"PortraitBesideLandscape", {3000, 4000}, {6000, 4000}},
    {"TwiceTheResolution", {2000, 3000}, {4000, 6000}},
    {"SmallerThanItsHalf", {300, 400}, {640, 480}},
    {"At200Percent", {3000, 4000}, {6000, 9000}, 2, Layout::SideBySide, {960, 520}},
    {"At150Percent", {3000, 4000}, {4000, 3000}, 1.5, Layout::SideBySide, {1280, 693}},
    {"Wipe", {3000, 4000}, {6000, 8000}, 1, Layout::Wipe},
    {"WipeAt200Percent", {3000, 4000}, {4000, 6000}, 2, Layout::Wipe, {960, 520}},
};

// Fitted: each photo whole in its pane, as large as the pane allows, in the middle.
class Fitted : public ::testing::TestWithParam<Pair> {};

TEST_P(Fitted, EachPhotoIsWholeAsLargeAsItsPaneAllowsAndCentred) {
    const Pair& pair = GetParam();
    CompareZoom zoom = Shown(pair);
    ASSERT_TRUE(zoom.isFitted());
    for (const Side side : kSides) {
        SCOPED_TRACE(Name(side));
        // A wipe shows all of one photo with the divider at the far side.
        zoom.setDivider(side == Side::Headshot ? pair.area.width : 0);
        const Rect pane = zoom.pane(side);
        const Rect placed = zoom.placement(side);
        const Size photo = zoom.photo(side);
        // Whole: the photo stands inside its pane, and all of it is drawn.
        EXPECT_GE(placed.x, pane.x - Pixel(pair));
        EXPECT_LE(placed.right(), pane.right() + Pixel(pair));
        EXPECT_GE(placed.y, pane.y - Pixel(pair));
        EXPECT_LE(placed.bottom(), pane.bottom() + Pixel(pair));
        const Rect source = zoom.visibleSource(side);
        EXPECT_NEAR(source.width, photo.width, photo.width * 1e-3);
        EXPECT_NEAR(source.height, photo.height, photo.height * 1e-3);
        // As large as it goes: it meets the pane's edges across or down.
        EXPECT_TRUE(std::abs(placed.width - pane.width) < 1e-6 ||
                    std::abs(placed.height - pane.height) < 1e-6)
            << "placed " << placed.width << " x " << placed.height << " in " << pane.width << " x "
            << pane.height;
        // In the middle.
        EXPECT_NEAR(placed.centre().x, pane.centre().x, Pixel(pair));
        EXPECT_NEAR(placed.centre().y, pane.centre().y, Pixel(pair));
        EXPECT_NEAR(placed.width / photo.width, placed.height / photo.height, 1e-9);
    }
    if (pair.layout == Layout::SideBySide) {
        // Equal halves, apart.
        EXPECT_DOUBLE_EQ(zoom.pane(Side::Headshot).width, zoom.pane(Side::New).width);
        EXPECT_LE(zoom.pane(Side::Headshot).right(), zoom.pane(Side::New).x);
    }
}

INSTANTIATE_TEST_SUITE_P(Pairs, Fitted, ::testing::ValuesIn(kPairs), NameOf);

// 1:1: one photo pixel on one device pixel on both sides, whatever their resolutions, and the
// pixels on the device's grid, so that nothing is resampled.
class OneToOne : public ::testing::TestWithParam<Pair> {};

TEST_P(OneToOne, EachPhotoPixelLandsOnOneDevicePixel) {
    const Pair& pair = GetParam();
    CompareZoom zoom = Shown(pair);
    zoom.oneToOne();
    ASSERT_TRUE(zoom.isOneToOne());
    for (const Side side : kSides) {
        SCOPED_TRACE(Name(side));
        EXPECT_DOUBLE_EQ(zoom.devicePixelsPerPixel(side), 1);
        const Rect placed = zoom.placement(side);
        EXPECT_DOUBLE_EQ(placed.width * pair.ratio, zoom.photo(side).width);
        EXPECT_NEAR(placed.x * pair.ratio, std::round(placed.x * pair.ratio), 1e-6);
        EXPECT_NEAR(placed.y * pair.ratio, std::round(placed.y * pair.ratio), 1e-6);
        // What is drawn is as many photo pixels as device pixels, from whole photo pixels.
        const Rect source = zoom.visibleSource(side);
        const Rect target = zoom.visibleTarget(side);
        EXPECT_NEAR(source.width, target.width * pair.ratio, 1e-6);
        EXPECT_NEAR(source.x, std::round(source.x), 1e-6);
        // Both show the middle of their photo at the middle of their pane.
        const Point middle = zoom.photoPointAt(side, zoom.pane(side).centre());
        EXPECT_NEAR(middle.x, 0.5, 1 / placed.width + 1e-9);
        EXPECT_NEAR(middle.y, 0.5, 1 / placed.height + 1e-9);
    }
    zoom.toggleFitOneToOne();
    EXPECT_TRUE(zoom.isFitted());
    zoom.toggleFitOneToOne();
    EXPECT_TRUE(zoom.isOneToOne());
}

INSTANTIATE_TEST_SUITE_P(Pairs, OneToOne, ::testing::ValuesIn(kPairs), NameOf);

// Zooming about the pointer keeps the part of the photo under it where it is, and the other side
// shows the same part of its own photo at the same place of its pane.
struct ZoomCase {
    Pair pair;
    Point pointer;  // a share of the pane across and down
    Side under;
    double steps;  // of the wheel; negative zooms out
};

void PrintTo(const ZoomCase& c, std::ostream* out) {
    *out << c.pair.name;
}

class ZoomAboutThePointer : public ::testing::TestWithParam<ZoomCase> {};

TEST_P(ZoomAboutThePointer, KeepsThePartUnderItOnBothSides) {
    const ZoomCase& c = GetParam();
    CompareZoom zoom = Shown(c.pair);
    // Start from somewhere zoomed in, so that zooming out has room too.
    zoom.zoomBy(std::pow(compare::kZoomStep, 6), zoom.pane(Side::New).centre());
    const auto at = [&](Side side) {
        const Rect pane = zoom.pane(side);
        return Point{pane.x + c.pointer.x * pane.width, pane.y + c.pointer.y * pane.height};
    };
    const Side other = c.under == Side::New ? Side::Headshot : Side::New;
    const Point under = zoom.photoPointAt(c.under, at(c.under));
    const Rect before = zoom.placement(c.under);

    zoom.zoomBy(std::pow(compare::kZoomStep, c.steps), at(c.under));

    // Placements stand on whole device pixels, before and after: that much may the part move.
    const Rect placed = zoom.placement(c.under);
    const Point slack{Pixel(c.pair) / before.width + Pixel(c.pair) / placed.width,
                      Pixel(c.pair) / before.height + Pixel(c.pair) / placed.height};
    const Point after = zoom.photoPointAt(c.under, at(c.under));
    EXPECT_NEAR(after.x, under.x, slack.x);
    EXPECT_NEAR(after.y, under.y, slack.y);
    // The same part of the face on the other side, at the same place of its pane.
    const Point there = zoom.photoPointAt(other, at(other));
    EXPECT_NEAR(there.x, after.x, 2 * slack.x);
    EXPECT_NEAR(there.y, after.y, 2 * slack.y);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ZoomAboutThePointer,
    ::testing::Values(
        ZoomCase{{"InOnTheNewPhoto", {6000, 4000}, {6000, 4000}}, {0.7, 0.3}, Side::New, 3},
        ZoomCase{{"OutOnTheHeadshot", {6000, 4000}, {6000, 4000}}, {0.4, 0.6}, Side::Headshot, -2},
        ZoomCase{{"InWithTwiceTheResolution", {2000, 3000}, {4000, 6000}},
                 {0.45, 0.35},
                 Side::Headshot,
                 4},
        ZoomCase{
            {"OutWithTwiceTheResolution", {4000, 6000}, {2000, 3000}}, {0.6, 0.5}, Side::New, -3},
        ZoomCase{{"InAt200Percent", {3000, 4500}, {6000, 9000}, 2, Layout::SideBySide, {960, 520}},
                 {0.3, 0.4},
                 Side::New,
                 2.5},
        ZoomCase{
            {"InOnAWipe", {3000, 4000}, {6000, 8000}, 1, Layout::Wipe}, {0.6, 0.45}, Side::New, 3}),
    [](const ::testing::TestParamInfo<ZoomCase>& info) {
        return std::string(info.param.pair.name);
    });

// The zoom goes from fitted to 8 device pixels per photo pixel, and the photos never leave their
// panes: panned far, they still cover them.
class Edges : public ::testing::TestWithParam<Pair> {};

TEST_P(Edges, TheZoomStopsAtFittedAndEightTimesAndThePhotosStayInTheirPanes) {
    const Pair& pair = GetParam();
    CompareZoom zoom = Shown(pair);
    const double fittedScale = zoom.scale(Side::New);
    for (int i = 0; i < 60; ++i) {
        zoom.zoomBy(compare::kZoomStep, zoom.pane(Side::New).centre());
    }
    for (const Side side : kSides) {
        EXPECT_NEAR(zoom.devicePixelsPerPixel(side), compare::kMaxDevicePixelsPerPixel, 1e-9)
            << Name(side);
    }
    for (const Point far : {Point{1e6, 1e6}, Point{-1e6, -1e6}, Point{1e6, -1e6}}) {
        zoom.panBy(zoom.pane(Side::New).centre(), far);
        for (const Side side : kSides) {
            SCOPED_TRACE(Name(side));
            const Rect pane = zoom.pane(side);
            const Rect seen = zoom.visibleTarget(side);
            EXPECT_NEAR(seen.width, Region(zoom, side).width, Pixel(pair));
            EXPECT_NEAR(seen.height, pane.height, Pixel(pair));
            // The photo's own corner is at the pane's corner it was pushed to.
            const Rect placed = zoom.placement(side);
            EXPECT_NEAR(far.x > 0 ? placed.x : placed.right(), far.x > 0 ? pane.x : pane.right(),
                        Pixel(pair));
        }
    }
    for (int i = 0; i < 60; ++i) {
        zoom.zoomBy(1 / compare::kZoomStep, zoom.pane(Side::Headshot).centre());
    }
    EXPECT_TRUE(zoom.isFitted());
    EXPECT_DOUBLE_EQ(zoom.scale(Side::New), fittedScale);
}

INSTANTIATE_TEST_SUITE_P(Pairs, Edges,
                         ::testing::Values(kPairs[0], kPairs[1], kPairs[2], kPairs[4], kPairs[6]),
                         NameOf);

// Dragging either side moves both by as much of their own photo: the same part of a face stays
// in the middle of both panes, whatever the resolutions.
TEST(CompareZoom, DraggingEitherSideMovesBothToTheSamePlaceOfTheirPhotos) {
    const Pair pair{"", {2000, 3000}, {4000, 6000}};
    CompareZoom zoom = Shown(pair);
    zoom.zoomBy(std::pow(compare::kZoomStep, 8), zoom.pane(Side::Headshot).centre());
    zoom.panBy(zoom.pane(Side::Headshot).centre(), {-130, 90});
    zoom.panBy(zoom.pane(Side::New).centre(), {40, -300});
    const Point left = zoom.photoPointAt(Side::Headshot, zoom.pane(Side::Headshot).centre());
    const Point right = zoom.photoPointAt(Side::New, zoom.pane(Side::New).centre());
    EXPECT_NEAR(left.x, right.x, 1e-3);
    EXPECT_NEAR(left.y, right.y, 1e-3);
    EXPECT_GT(left.x, 0.5);  // the photos moved left: further right of the face is in the middle
}

// Shift moves one side alone; afterwards both move together again and keep that alignment,
// through zooming, panning and the next pair, until R.
TEST(CompareZoom, AnAlignmentIsKeptUntilItIsReset) {
    const Pair pair{"", {3000, 4000}, {3000, 4000}};
    CompareZoom zoom = Shown(pair);
    zoom.oneToOne();
    const Point middle = zoom.pane(Side::New).centre();
    const Rect headshotBefore = zoom.placement(Side::Headshot);
    zoom.panBy(middle, {120, -60}, Side::New);
    zoom.zoomBy(1.5, middle, Side::New);
    EXPECT_TRUE(zoom.isAligned());
    EXPECT_DOUBLE_EQ(zoom.placement(Side::Headshot).x, headshotBefore.x);
    EXPECT_DOUBLE_EQ(zoom.devicePixelsPerPixel(Side::Headshot), 1);
    EXPECT_DOUBLE_EQ(zoom.devicePixelsPerPixel(Side::New), 1.5);

    const auto offset = [&] {
        const Point left = zoom.photoPointAt(Side::Headshot, zoom.pane(Side::Headshot).centre());
        const Point right = zoom.photoPointAt(Side::New, zoom.pane(Side::New).centre());
        return Point{right.x - left.x, right.y - left.y};
    };
    const Point aligned = offset();
    EXPECT_GT(std::abs(aligned.x), 1e-3);

    zoom.panBy(zoom.pane(Side::Headshot).centre(), {-50, 30});
    EXPECT_NEAR(offset().x, aligned.x, 1e-3);
    EXPECT_NEAR(offset().y, aligned.y, 1e-3);
    zoom.zoomBy(compare::kZoomStep, zoom.pane(Side::Headshot).centre());
    EXPECT_NEAR(zoom.devicePixelsPerPixel(Side::New) / zoom.devicePixelsPerPixel(Side::Headshot),
                1.5, 1e-9);
    zoom.setPhotos({3000, 4000}, {3000, 4000});  // the next pair
    EXPECT_TRUE(zoom.isAligned());

    zoom.resetAlignment();
    EXPECT_FALSE(zoom.isAligned());
    EXPECT_NEAR(offset().x, 0, 1e-3);
    EXPECT_DOUBLE_EQ(zoom.devicePixelsPerPixel(Side::New),
                     zoom.devicePixelsPerPixel(Side::Headshot));
}

// The next pair keeps zoom and position: at 1:1 it is 1:1 too, about the same place.
TEST(CompareZoom, TheNextPairKeepsTheZoomAndThePlace) {
    CompareZoom zoom = Shown({"", {3000, 4000}, {6000, 4000}});
    zoom.oneToOne();
    zoom.panBy(zoom.pane(Side::New).centre(), {300, 200});
    const Point place = zoom.photoPointAt(Side::New, zoom.pane(Side::New).centre());
    zoom.setPhotos({4000, 3000}, {6000, 4000});
    EXPECT_TRUE(zoom.isOneToOne());
    const Point after = zoom.photoPointAt(Side::New, zoom.pane(Side::New).centre());
    EXPECT_NEAR(after.x, place.x, 1e-3);
    EXPECT_NEAR(after.y, place.y, 1e-3);
}

// The wipe: both photos over the whole area, the headshot left of the divider and the new
// photo right of it, each drawn only on its own side.
TEST(CompareZoom, AWipeSplitsTheAreaAtTheDivider) {
    CompareZoom zoom = Shown({"", {3000, 4000}, {6000, 8000}, 1, Layout::Wipe});
    zoom.oneToOne();
    zoom.setDivider(700);
    EXPECT_EQ(zoom.sideAt({699, 500}), Side::Headshot);
    EXPECT_EQ(zoom.sideAt({700, 500}), Side::New);
    EXPECT_DOUBLE_EQ(zoom.visibleTarget(Side::Headshot).right(), 700);
    EXPECT_DOUBLE_EQ(zoom.visibleTarget(Side::New).x, 700);
    EXPECT_DOUBLE_EQ(zoom.visibleTarget(Side::New).right(), 1920);
    // Only the parts seen are drawn: together they are the area, once.
    EXPECT_DOUBLE_EQ(zoom.visibleSource(Side::Headshot).width + zoom.visibleSource(Side::New).width,
                     1920);
    zoom.setDivider(-50);
    EXPECT_DOUBLE_EQ(zoom.divider(), 0);
    EXPECT_TRUE(zoom.visibleTarget(Side::Headshot).isEmpty());
}

// A new photo without a headshot: its side is empty, and the zoom works on the photo there is.
TEST(CompareZoom, WithoutAHeadshotTheNewPhotoAloneIsZoomed) {
    CompareZoom zoom = Shown({"", {}, {6000, 4000}});
    EXPECT_DOUBLE_EQ(zoom.scale(Side::Headshot), 0);
    EXPECT_TRUE(zoom.visibleTarget(Side::Headshot).isEmpty());
    // The pointer over the empty half zooms the photo there is, about the same place.
    zoom.zoomBy(2, zoom.pane(Side::Headshot).centre());
    EXPECT_GT(zoom.scale(Side::New), 0);
    EXPECT_FALSE(zoom.isFitted());
    zoom.oneToOne();
    EXPECT_DOUBLE_EQ(zoom.devicePixelsPerPixel(Side::New), 1);
}

}  // namespace
