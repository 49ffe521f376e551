// The "Copied" chip's rules: its size from the measured text, where it goes beside what was
// copied (right of it when there is room, else above or below, always inside the window) and
// its motion over its 1.25 s life.
#pragma once

#include <chrono>

namespace kestrova::app {

inline constexpr const char* kCopiedText = "Copied";
inline constexpr std::chrono::milliseconds kCopyFeedbackDuration{1250};
inline constexpr double kCopiedFontSize = 11;
inline constexpr double kCopiedLineHeight = 1.2;
inline constexpr int kCopiedWeight = 600;

struct ChipRect {
    double left = 0, top = 0, width = 0, height = 0;
    double right() const { return left + width; }
    double bottom() const { return top + height; }
    bool operator==(const ChipRect&) const = default;
};

struct ChipSize {
    double width = 0, height = 0;
};
// Text width + 39 (icon, gap and padding); at least 26 high.
ChipSize copyChipSize(double textWidth, double textHeight);

// Without an anchor, the copying view's box stands in: its top-left corner, its width, 24 high.
ChipRect copyChipDefaultAnchor(double boxLeft, double boxTop, double boxWidth);

struct ChipPosition {
    double left = 0, top = 0;
    bool operator==(const ChipPosition&) const = default;
};
// `anchor` in the overlay's coordinates, the overlay `width` × `height`.
ChipPosition copyChipPosition(const ChipRect& anchor, double width, double height, ChipSize chip);

struct ChipMotion {
    double opacity = 0;
    double dy = 0;     // downwards
    double scale = 1;  // about the middle of the left edge
};
// `value` is the life's progress 0..1.
ChipMotion copyChipMotion(double value, bool reducedMotion);

}  // namespace kestrova::app
