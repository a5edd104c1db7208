// Where the window's controls stand, in twips (1/1440 inch) from the top left of the client
// area, and their conversion to pixels at 15 twips a pixel.
#pragma once

#include <QRect>
#include <QSize>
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
