// How the processing pane comes in and goes out: its opacity, scale and shift for the entrance
// value (0..1; 210 ms in, 170 ms out). Under reduced motion only the opacity follows.
#pragma once

namespace kestrova::home {

struct ProcessingEntranceFrame {
    double opacity = 1;
    double scale = 1;
    double shift = 0;  // px: the sheet rises from below, the popover comes in from the left
};

inline constexpr int kProcessingEntranceMs = 210;
inline constexpr int kProcessingExitMs = 170;

ProcessingEntranceFrame processingEntranceFrame(double t, bool asSheet, bool reducedMotion);

}  // namespace kestrova::home
