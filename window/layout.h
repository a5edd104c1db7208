// Where the window's controls stand, in twips (1/1440 inch) from the top left of the client
// area, and their conversion to pixels at 15 twips a pixel.
#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>
#include <algorithm>
#include <cmath>

struct TwipRect {
    int left, top, width, height;
};

constexpr int kTwipsPerPixel = 15;

inline int TwipsToPixels(double twips) {
    return static_cast<int>(std::lround(twips / kTwipsPerPixel));
}

inline QRect ToPixels(const TwipRect& r) {
    return {TwipsToPixels(r.left), TwipsToPixels(r.top), TwipsToPixels(r.width),
            TwipsToPixels(r.height)};
}

inline QSize ToPixels(const QSize& twips) {
    return {TwipsToPixels(twips.width()), TwipsToPixels(twips.height())};
}

// The layout in pixels at a scale: 1 where the window fits its screen, less where it does not,
// so that every control keeps its place relative to the others.
inline int TwipsToPixels(double twips, double scale) {
    return TwipsToPixels(twips * scale);
}

inline QRect ToPixels(const TwipRect& r, double scale) {
    return {TwipsToPixels(r.left, scale), TwipsToPixels(r.top, scale),
            TwipsToPixels(r.width, scale), TwipsToPixels(r.height, scale)};
}

struct WindowPlacement {
    double scale = 1;  // of the layout; 1 unless the window would not fit
    QRect client;      // where the client area goes, in the screen's coordinates
};

// Where a window whose client area is `client` pixels at scale 1, inside a frame of `frame`,
// goes on a screen whose free area is `available`: centred, and scaled down in proportion where
// it would not fit.
inline WindowPlacement PlaceWindow(QSize client, QMargins frame, QRect available) {
    const double roomWidth = available.width() - frame.left() - frame.right();
    const double roomHeight = available.height() - frame.top() - frame.bottom();
    const double scale =
        std::clamp(std::min(roomWidth / client.width(), roomHeight / client.height()), 0.1, 1.0);
    const QSize size(static_cast<int>(std::floor(client.width() * scale)),
                     static_cast<int>(std::floor(client.height() * scale)));
    QRect outer(QPoint(), size.grownBy(frame));
    outer.moveCenter(available.center());
    // Never off the top or left edge, where the title bar and the first controls are.
    outer.moveTopLeft(
        QPoint(std::max(outer.left(), available.left()), std::max(outer.top(), available.top())));
    return {scale, outer.marginsRemoved(frame)};
}

inline const QSize kClientArea{14085, 7395};

inline constexpr TwipRect kPicExisting{120, 480, 4000, 5415};
inline constexpr TwipRect kPicNew{7080, 480, 4000, 5415};
inline constexpr TwipRect kBrowseImage{4920, 5040, 1575, 495};
inline constexpr TwipRect kCopyImage{4920, 2040, 1575, 495};
inline constexpr TwipRect kFileList{11400, 480, 2535, 5355};
inline constexpr TwipRect kEditImage{4920, 2880, 1575, 495};
inline constexpr TwipRect kReload{4920, 4320, 1575, 375};
inline constexpr TwipRect kSetHeadshotFolder{4800, 240, 1815, 375};
inline constexpr TwipRect kSizeExisting{240, 120, 3615, 255};
inline constexpr TwipRect kSizeNew{7200, 120, 3855, 255};
inline constexpr TwipRect kNoResizeLeft{4920, 840, 1335, 615};
inline constexpr TwipRect kAlsoCopyTo{4560, 5760, 1575, 255};
inline constexpr TwipRect kCopyFolder{4200, 6120, 2775, 285};
inline constexpr TwipRect kNoResizeRight{6240, 960, 375, 375};
inline constexpr TwipRect kOpenImage{4920, 3600, 1575, 375};
inline constexpr TwipRect kImageCount{11640, 120, 2175, 255};
inline constexpr TwipRect kRemoveIdenticals{11760, 6000, 1815, 495};
inline constexpr TwipRect kNoAvailableImage{11760, 6720, 1815, 495};
// Below the list's buttons: how many photos replace, are identical and are new.
inline constexpr TwipRect kMarkSummary{11400, 6600, 2535, 510};  // two lines, when one is short
