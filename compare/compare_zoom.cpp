/*
 * Works out where two photos stand in their panes from one shared zoom and centre, plus a zoom
 * factor and an offset of each side's own. Whatever can change the limits stores its value, then
 * clamps the zoom and after it the centre, in that order, because the centre's range depends on
 * the scale the zoom gives. Queries cache nothing: scale and shown centre lead to the placement,
 * and that to the visible target and source.
 */
#include "compare/compare_zoom.h"

#include <algorithm>
#include <cmath>

namespace compare {

namespace {

// Zoom factors this close to 1 are the preset itself: repeated steps in and out come back
// to it up to rounding.
constexpr double kSame = 1e-9;

}  // namespace

// Rectangles that only touch share nothing: the result then has no width or height, so isEmpty()
// holds for it.
Rect Rect::intersected(const Rect& other) const {
    const double left = std::max(x, other.x);
    const double top = std::max(y, other.y);
    const double r = std::min(right(), other.right());
    const double b = std::min(bottom(), other.bottom());
    if (r <= left || b <= top) {
        return {left, top, 0, 0};
    }
    return {left, top, r - left, b - top};
}

// The ratio is divided by throughout, so anything not above 0 is taken as 1.
void CompareZoom::setArea(Size area, double devicePixelRatio) {
    area_ = area;
    devicePixelRatio_ = devicePixelRatio > 0 ? devicePixelRatio : 1;
    clampZoom();
    keepCentreInRange();
}

void CompareZoom::setLayout(Layout layout) {
    layout_ = layout;
    clampZoom();
    keepCentreInRange();
}

void CompareZoom::setPhotos(Size headshot, Size photo) {
    photos_ = {headshot, photo};
    clampZoom();
    keepCentreInRange();
}

void CompareZoom::fit() {
    preset_ = Preset::Fit;
    zoom_ = 1;
    centre_ = {0.5, 0.5};
    clampZoom();
    keepCentreInRange();
}

// The centre is left alone, unlike in fit(), so the same part of the face stays in view.
void CompareZoom::oneToOne() {
    preset_ = Preset::OneToOne;
    zoom_ = 1;
    clampZoom();
    keepCentreInRange();
}

void CompareZoom::toggleFitOneToOne() {
    if (isFitted()) {
        oneToOne();
    } else {
        fit();
    }
}

// Goes by the preset, not by the size on screen: a photo zoomed out from 1:1 until it fits its
// pane does not count as fitted, so the toggle then goes to fit().
bool CompareZoom::isFitted() const {
    return preset_ == Preset::Fit && std::abs(zoom_ - 1) < kSame;
}

bool CompareZoom::isOneToOne() const {
    return preset_ == Preset::OneToOne && std::abs(zoom_ - 1) < kSame;
}

void CompareZoom::zoomBy(double factor, Point at, std::optional<Side> alone) {
    const Side anchor = alone ? *alone : sideFor(at);
    // Written as a negation so that a NaN factor is turned away too.
    if (!(factor > 0) || !has(anchor) || pane(anchor).isEmpty()) {
        return;
    }
    const double before = scale(anchor);
    const int i = Index(anchor);
    if (alone) {
        // The side's scale without its own alignment; dividing the scale limits by it gives the
        // limits of the alignment. At 1:1 with ratio 1, zoom 2 and a largest scale of 8, the
        // alignment may reach 4.
        const double others = baseScale(anchor) * zoom_;
        alignZoom_[i] = std::clamp(alignZoom_[i] * factor, minScale(anchor) / others,
                                   maxScale(anchor) / others);
    } else {
        zoom_ *= factor;
        clampZoom();
    }
    // Read back rather than computed as before * factor, since clamping may have cut the step
    // short; at a limit both are equal and the photo does not shift.
    const double after = scale(anchor);
    // The photo place under `at` stays there: the centre moves by what the pointer's distance
    // from the pane's centre covers of the photo before, less what it covers after.
    const Point fromCentre{at.x - pane(anchor).centre().x, at.y - pane(anchor).centre().y};
    // With the pointer 100 right of the pane's centre, a photo 1000 wide and a scale going from
    // 0.5 to 1, the centre moves by 100 / 1000 * (2 - 1) = 0.1 to the right.
    const Size photo = this->photo(anchor);
    const Point moved{fromCentre.x / photo.width * (1 / before - 1 / after),
                      fromCentre.y / photo.height * (1 / before - 1 / after)};
    move(anchor, moved, alone.has_value());
}

void CompareZoom::panBy(Point from, Point delta, std::optional<Side> alone) {
    const Side side = alone ? *alone : sideFor(from);
    if (!has(side) || pane(side).isEmpty()) {
        return;
    }
    const double shown = scale(side);
    const Size photo = this->photo(side);
    // Dragging right brings what lies further left to the centre, hence the minus. A drag of 50 on
    // a photo 1000 wide at scale 0.5 moves the centre by -0.1, which the other side applies to its
    // own width.
    move(side, {-delta.x / (photo.width * shown), -delta.y / (photo.height * shown)},
         alone.has_value());
}

void CompareZoom::resetAlignment() {
    alignZoom_ = {1, 1};
    alignOffset_ = {};
    clampZoom();
    keepCentreInRange();
}

// True while an alignment is in force, that is, when a side's own zoom or offset differs from
// neutral; not a test of whether the two photos match.
bool CompareZoom::isAligned() const {
    for (const Side side : kSides) {
        const int i = Index(side);
        if (std::abs(alignZoom_[i] - 1) > kSame || std::abs(alignOffset_[i].x) > kSame ||
            std::abs(alignOffset_[i].y) > kSame) {
            return true;
        }
    }
    return false;
}

// Kept as a share so that it follows a resize: 300 in an area 1200 wide is 0.25, which becomes 200
// at a width of 800.
void CompareZoom::setDivider(double x) {
    divider_ = area_.width > 0 ? std::clamp(x / area_.width, 0.0, 1.0) : 0.5;
}

double CompareZoom::divider() const {
    return divider_ * area_.width;
}

// An area 1004 wide gives halves of 500, the right one starting at 504. An area narrower than the
// gap gives empty panes, which the callers have to expect.
Rect CompareZoom::pane(Side side) const {
    if (layout_ == Layout::Wipe) {
        return area();
    }
    const double half = std::max(0.0, (area_.width - kPaneGap) / 2);
    return {side == Side::Headshot ? 0 : area_.width - half, 0, half, area_.height};
}

// Tells only whose pane it is, even if that side has no photo; sideFor() checks for that.
std::optional<Side> CompareZoom::sideAt(Point point) const {
    if (!area().contains(point)) {
        return std::nullopt;
    }
    if (layout_ == Layout::Wipe) {
        return point.x < divider() ? Side::Headshot : Side::New;
    }
    for (const Side side : kSides) {
        if (pane(side).contains(point)) {
            return side;
        }
    }
    return std::nullopt;
}

// 0 means that there is nothing to show. The clamp per side is needed although the zoom is clamped
// already, because clampZoom() allows what either side can still use.
double CompareZoom::scale(Side side) const {
    if (!has(side) || pane(side).isEmpty()) {
        return 0;
    }
    return std::clamp(unclampedScale(side), minScale(side), maxScale(side));
}

Rect CompareZoom::placement(Side side) const {
    const double shown = scale(side);
    if (shown <= 0) {
        return {};
    }
    const Size photo = this->photo(side);
    const Rect where = pane(side);
    const Point centre = shownCentre(side);
    const double width = photo.width * shown;
    const double height = photo.height * shown;
    // On a device pixel, so that at 1:1 every photo pixel lands on exactly one.
    const auto onDevicePixel = [&](double value) {
        return std::round(value * devicePixelRatio_) / devicePixelRatio_;
    };
    return {onDevicePixel(where.centre().x - centre.x * width),
            onDevicePixel(where.centre().y - centre.y * height), width, height};
}

// In a wipe both panes are the whole area, so the divider has to part the two photos here.
Rect CompareZoom::visibleTarget(Side side) const {
    Rect shown = placement(side).intersected(pane(side));
    if (layout_ == Layout::Wipe) {
        const double split = divider();
        shown = shown.intersected(side == Side::Headshot
                                      ? Rect{0, 0, split, area_.height}
                                      : Rect{split, 0, area_.width - split, area_.height});
    }
    return shown;
}

// Undoes the placement: a photo standing at x = -200 with scale 0.5 and seen from x = 0 is drawn
// from its pixel 400 on.
Rect CompareZoom::visibleSource(Side side) const {
    const Rect target = visibleTarget(side);
    const double shown = scale(side);
    if (target.isEmpty() || shown <= 0) {
        return {};
    }
    const Rect whole = placement(side);
    return {(target.x - whole.x) / shown, (target.y - whole.y) / shown, target.width / shown,
            target.height / shown};
}

// Not clamped: a point beside the photo gives values below 0 or above 1. Without a photo the
// result is 0, 0, the same as for its top left corner.
Point CompareZoom::photoPointAt(Side side, Point at) const {
    const Rect whole = placement(side);
    if (whole.isEmpty()) {
        return {};
    }
    return {(at.x - whole.x) / whole.width, (at.y - whole.y) / whole.height};
}

// With no photo on either side this still answers Headshot, so callers must check has() before
// dividing by the photo's size.
Side CompareZoom::sideFor(Point at) const {
    const std::optional<Side> under = sideAt(at);
    if (under && has(*under)) {
        return *under;
    }
    return has(Side::New) ? Side::New : Side::Headshot;
}

// The tighter axis decides: 3000 x 2000 in a pane of 600 x 800 gives min(0.2, 0.4) = 0.2. The
// photo must not be empty.
double CompareZoom::fitScale(Side side) const {
    const Rect where = pane(side);
    const Size photo = this->photo(side);
    return std::min(where.width / photo.width, where.height / photo.height);
}

double CompareZoom::baseScale(Side side) const {
    return preset_ == Preset::Fit ? fitScale(side) : 1 / devicePixelRatio_;
}

double CompareZoom::minScale(Side side) const {
    // Fitted is as far out as it goes; a photo smaller than its pane may still go to 1:1.
    return std::min(fitScale(side), 1 / devicePixelRatio_);
}

// A tiny photo may need more than the closest zoom just to fit: 50 x 50 in 500 x 500 at ratio 1
// fits at 10, so 10 is its limit instead of 8.
double CompareZoom::maxScale(Side side) const {
    return std::max(fitScale(side), kMaxDevicePixelsPerPixel / devicePixelRatio_);
}

double CompareZoom::unclampedScale(Side side) const {
    return baseScale(side) * zoom_ * alignZoom_[Index(side)];
}

// For a pane of 500, a photo shown 1000 wide allows 0.25 to 0.75, and one shown 250 wide allows 0
// to 1. At equal extents only 0.5 is left. The shown extent must be above 0.
void CompareZoom::CentreRange(double pane, double shown, double& low, double& high) {
    // A photo larger than the pane keeps the pane covered; a smaller one stays inside it.
    const double half = pane / shown / 2;
    low = std::min(half, 1 - half);
    high = std::max(half, 1 - half);
}

// Clamps a copy and leaves the shared centre as it is, so a side held at its edge falls in with
// the other again once the centre comes back.
Point CompareZoom::shownCentre(Side side) const {
    const double shown = scale(side);
    const Rect where = pane(side);
    const Size photo = this->photo(side);
    const Point wanted{centre_.x + alignOffset_[Index(side)].x,
                       centre_.y + alignOffset_[Index(side)].y};
    double low = 0;
    double high = 0;
    CentreRange(where.width, photo.width * shown, low, high);
    const double x = std::clamp(wanted.x, low, high);
    CentreRange(where.height, photo.height * shown, low, high);
    return {x, std::clamp(wanted.y, low, high)};
}

void CompareZoom::move(Side side, Point by, bool alone) {
    if (!alone) {
        centre_ = {centre_.x + by.x, centre_.y + by.y};
        keepCentreInRange();
        return;
    }
    // One side alone: its offset moves, but never past where its photo can go, so that moving
    // it back takes effect at once.
    Point& offset = alignOffset_[Index(side)];
    offset = {offset.x + by.x, offset.y + by.y};
    // With the centre at 0.5 and a range ending at 0.75, an offset pushed to 0.4 is stored as
    // 0.25.
    const Point shown = shownCentre(side);
    offset = {shown.x - centre_.x, shown.y - centre_.y};
}

// Takes the union of both sides' ranges, so zooming goes on until the last side reaches its limit.
// Fitted at scales 0.2 and 0.5 with ratio 1, the zoom may rise to 8 / 0.2 = 40, while the second
// side stops growing at 8 / 0.5 = 16.
void CompareZoom::clampZoom() {
    double low = 0;
    double high = 0;
    bool any = false;
    for (const Side side : kSides) {
        if (!has(side) || pane(side).isEmpty()) {
            continue;
        }
        const double per = baseScale(side) * alignZoom_[Index(side)];
        const double sideLow = minScale(side) / per;
        const double sideHigh = maxScale(side) / per;
        low = any ? std::min(low, sideLow) : sideLow;
        high = any ? std::max(high, sideHigh) : sideHigh;
        any = true;
    }
    // Without a photo or an area there are no limits, and the zoom is kept for the next pair.
    if (any) {
        zoom_ = std::clamp(zoom_, low, high);
    }
}

void CompareZoom::keepCentreInRange() {
    // The shared centre stays where at least one side can still follow it; each side shows
    // the nearest place its own photo allows.
    double lowX = 0, highX = 0, lowY = 0, highY = 0;
    bool any = false;
    for (const Side side : kSides) {
        const double shown = scale(side);
        if (shown <= 0) {
            continue;
        }
        const Rect where = pane(side);
        const Size photo = this->photo(side);
        const Point offset = alignOffset_[Index(side)];
        double low = 0;
        double high = 0;
        CentreRange(where.width, photo.width * shown, low, high);
        // The range holds for centre plus offset, so the offset is taken off to get the range of
        // the shared centre: 0.25 to 0.75 with an offset of 0.1 becomes 0.15 to 0.65.
        lowX = any ? std::min(lowX, low - offset.x) : low - offset.x;
        highX = any ? std::max(highX, high - offset.x) : high - offset.x;
        CentreRange(where.height, photo.height * shown, low, high);
        lowY = any ? std::min(lowY, low - offset.y) : low - offset.y;
        highY = any ? std::max(highY, high - offset.y) : high - offset.y;
        any = true;
    }
    if (any) {
        centre_ = {std::clamp(centre_.x, lowX, highX), std::clamp(centre_.y, lowY, highY)};
    }
}

}  // namespace compare
