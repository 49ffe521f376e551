// The rules of the short-result cards (snackbars): what a call asks for, where the card sits,
// how wide it may be, how it slides and fades over its life, and its colours. Drawing and
// timers live in the ui/ layer; everything here is plain arithmetic.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "design/color_scheme.h"

namespace kestrova::app {

struct SnackbarOptions {
    bool isError = false;
    std::optional<std::string> icon;  // icon name; default info or error outline
    std::chrono::milliseconds duration{3000};
    std::optional<std::string> actionLabel;
    std::function<void(std::function<void()> done)> onActionPressed;  // may finish later
    std::optional<std::string> tappableText;
    std::function<void(std::function<void()> done)> onTappableTextPressed;
    bool belowTopAppBar = false;
    bool fullWidth = false;
};

inline constexpr std::chrono::milliseconds kSnackbarAnimation{400};
inline constexpr std::chrono::milliseconds kSnackbarExitLead{500};
inline constexpr double kSnackbarSlideDistance = 100;
inline constexpr double kSnackbarRadius = 22;

// The icon name the card shows.
std::string snackbarIconName(const SnackbarOptions& options);
// The link-like phrase shows only together with its callback.
bool snackbarShowsTappableText(const SnackbarOptions& options);

// The card's top edge in window coordinates.
double snackbarTop(double safeAreaTop, bool belowTopAppBar);

struct SnackbarWidthBounds {
    double min = 0;
    double max = 0;
};
// A normal card is between min(W / 2, 200) and min(0.9 W, 420); a full-width card is W.
SnackbarWidthBounds snackbarWidthBounds(double windowWidth, bool fullWidth);
// The laid-out width of a card whose content wants `natural`.
double snackbarWidth(double windowWidth, bool fullWidth, double natural);

// When the card starts sliding out: duration − 500 ms, not below 0.
std::chrono::milliseconds snackbarHideAt(std::chrono::milliseconds duration);

struct SnackbarFrame {
    double value = 0;                        // the animation's linear value 0..1
    double slide = -kSnackbarSlideDistance;  // vertical offset from its place
    double opacity = 0;
    bool removed = false;
};
// The card `elapsed` after it was shown: forward over 400 ms, reversed from wherever it got
// to at the hide time, removed at `duration`.
SnackbarFrame snackbarFrameAt(std::chrono::milliseconds elapsed,
                              std::chrono::milliseconds duration);

struct SnackbarColors {
    design::Argb background = 0;
    design::Argb border = 0;
    design::Argb badge = 0;
    design::Argb icon = 0;
    design::Argb shadow = 0;
    design::Argb text = 0;
    design::Argb actionBackground = 0;
    design::Argb actionForeground = 0;
};
SnackbarColors snackbarColors(const design::ColorScheme& scheme, bool isError);

// Dragging the card upwards by this share of its height dismisses it.
bool snackbarSwipeDismisses(double dragUp, double cardHeight);

}  // namespace kestrova::app
