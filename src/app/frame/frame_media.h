// The application frame's fixed rules: the text scale every page measures with (the desktop's
// factor clamped so layouts neither collapse nor explode), the 24-hour clock, and the order of
// the app-wide layers laid over the routed page.
#pragma once

#include <optional>

namespace kestrova::app {

inline constexpr double kMinTextScale = 0.85;
inline constexpr double kMaxTextScale = 2.0;

// The desktop's factor (none: it sets no scaling, i.e. 1.0) clamped to 0.85..2.0.
double clampTextScale(std::optional<double> platformScale);

struct FrameMediaInfo {
    double textScale = 1.0;
    bool alwaysUse24HourFormat = true;  // whatever the desktop's locale prefers
};

FrameMediaInfo frameMediaInfo(std::optional<double> platformScale);

// The desktop's text factor from GTK's Xft resolution (1024ths of a dot per inch; 96 dpi is
// 1.0). None when unset (a negative value).
std::optional<double> textScaleFromXftDpi(int xftDpi);
// The Xft resolution that gives `scale`.
int xftDpiForTextScale(double scale);

// The layers over the routed page, bottom to top.
enum class FrameLayer {
    syncGlow,     // 168 × 104, top right
    festiveBats,  // the festive layers fill the window
    festiveBatColony,
    festiveCatCrossing,
    festiveCat,
    firstSyncBanner,
    syncDebug,
    finders,       // the finders' sheets, over every page; shown while one is open
    performance,   // only while the performance switch is on
    privacyCover,  // topmost, fills the window
};
inline constexpr int kFrameLayerCount = 10;

inline constexpr int kSyncGlowWidth = 168;
inline constexpr int kSyncGlowHeight = 104;

}  // namespace kestrova::app
