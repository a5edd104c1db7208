// The compare view's arithmetic: where the headshot and the new photo stand in their panes, at
// one zoom and one position shared by both sides, plus an alignment of one side against the
// other. Plain C++ without Qt, so that it is tested with tables and builds everywhere.
//
// Positions are kept relative to each photo (0 to 1 across, 0 to 1 down), so that both sides
// show the same part of a face even when their resolutions differ. The zoom is kept relative to
// a preset (fitted, or one photo pixel on one device pixel), so that it carries over to the
// next pair and to a pane of another size.
#pragma once

#include <array>
#include <optional>

namespace compare {

struct Point {
    double x = 0;
    double y = 0;
};

struct Size {
    double width = 0;
    double height = 0;
    bool isEmpty() const { return !(width > 0 && height > 0); }
};

struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    double right() const { return x + width; }
    double bottom() const { return y + height; }
    Point centre() const { return {x + width / 2, y + height / 2}; }
    bool isEmpty() const { return !(width > 0 && height > 0); }
    bool contains(Point point) const {
        return point.x >= x && point.x < right() && point.y >= y && point.y < bottom();
    }
    Rect intersected(const Rect& other) const;
};

// The headshot is shown on the left, the new photo on the right.
enum class Side { Headshot = 0, New = 1 };
inline constexpr std::array<Side, 2> kSides = {Side::Headshot, Side::New};

enum class Layout {
    SideBySide,  // each photo in its half
    Wipe,        // both over the whole area, the headshot left of a divider, the new photo right
};

// One step of the wheel or of the + and - keys.
inline constexpr double kZoomStep = 1.25;
// The closest zoom: one photo pixel on 8 x 8 device pixels.
inline constexpr double kMaxDevicePixelsPerPixel = 8;
// Between the two halves, in logical pixels.
inline constexpr double kPaneGap = 4;

class CompareZoom {
public:
    // The area the photos are shown in, in logical pixels, and the display's device pixels per
    // logical pixel.
    void setArea(Size area, double devicePixelRatio);
    void setLayout(Layout layout);
    Layout layout() const { return layout_; }
    // The upright photo sizes in pixels; an empty size is a side without a photo. Zoom,
    // position and alignment carry over from the pair shown before.
    void setPhotos(Size headshot, Size photo);
    Size photo(Side side) const { return photos_[Index(side)]; }

    // Both photos fitted and centred.
    void fit();
    // One photo pixel on one device pixel on both sides, about the same place.
    void oneToOne();
    // Fitted goes to 1:1; anything else goes to fitted.
    void toggleFitOneToOne();
    bool isFitted() const;
    bool isOneToOne() const;

    // Zooms by `factor` about the area point `at`: the part of the photo under it stays there.
    // With `alone`, only that side changes (to bring two faces to the same size); otherwise
    // both do, keeping their alignment.
    void zoomBy(double factor, Point at, std::optional<Side> alone = std::nullopt);
    // Moves the photo under `from` (or the side `alone`) by `delta` logical pixels, and the other
    // side by as much of its own photo, unless it is to stay where it is.
    void panBy(Point from, Point delta, std::optional<Side> alone = std::nullopt);
    // Forgets what moving one side alone did.
    void resetAlignment();
    bool isAligned() const;

    // The wipe's divider, as an x coordinate in the area.
    void setDivider(double x);
    double divider() const;

    Rect area() const { return {0, 0, area_.width, area_.height}; }
    // Where the side's photo is shown and zoomed: its half, or the whole area for a wipe.
    Rect pane(Side side) const;
    // The side shown at the point; nothing in the gap between the halves or outside.
    std::optional<Side> sideAt(Point point) const;
    // Logical pixels per photo pixel.
    double scale(Side side) const;
    // Device pixels per photo pixel: 1 at 1:1.
    double devicePixelsPerPixel(Side side) const { return scale(side) * devicePixelRatio_; }
    // Where the whole photo would stand, in area coordinates; its top left on a device pixel.
    Rect placement(Side side) const;
    // The part of the area the photo covers and may be seen in (in a wipe, its side of the
    // divider), and the part of the photo, in photo pixels, shown there. Drawing that source
    // into that target is all a frame has to do.
    Rect visibleTarget(Side side) const;
    Rect visibleSource(Side side) const;
    // The place of the photo under an area point, from 0 to 1 across and down.
    Point photoPointAt(Side side, Point at) const;

private:
    enum class Preset { Fit, OneToOne };
    static int Index(Side side) { return static_cast<int>(side); }
    bool has(Side side) const { return !photo(side).isEmpty(); }
    // The side that a point is about: the one under it, or the one with a photo.
    Side sideFor(Point at) const;
    double fitScale(Side side) const;
    double baseScale(Side side) const;
    double minScale(Side side) const;
    double maxScale(Side side) const;
    double unclampedScale(Side side) const;
    // The relative photo place at the pane's centre, kept within what the photo can show.
    Point shownCentre(Side side) const;
    // The range of that place on one axis, for a pane extent and a shown photo extent.
    static void CentreRange(double pane, double shown, double& low, double& high);
    // Moves the shared centre, or with `alone` the side's own offset, by a relative amount.
    void move(Side side, Point by, bool alone);
    void clampZoom();
    void keepCentreInRange();

    Size area_;
    double devicePixelRatio_ = 1;
    Layout layout_ = Layout::SideBySide;
    std::array<Size, 2> photos_{};
    Preset preset_ = Preset::Fit;
    double zoom_ = 1;  // relative to the preset, shared by both sides
    std::array<double, 2> alignZoom_{1, 1};
    Point centre_{0.5, 0.5};              // shared, relative to each photo
    std::array<Point, 2> alignOffset_{};  // added to the centre, per side
    double divider_ = 0.5;                // a share of the area's width
};

}  // namespace compare
