/*
 * Works out what a card shows, where it sits, how it moves and how it is coloured, from the
 * arguments alone. The width bounds feed the final width, and the hide time splits the life in
 * snackbarFrameAt into a way in and a way out. Easing touches only slide and opacity, so the value
 * itself stays linear and can be reversed from where it stood.
 */
#include "app/frame/snackbar_rules.h"

#include <algorithm>

#include "design/icons/app_icon.h"
#include "design/motion/easing.h"

namespace kestrova::app {

using design::alphaBlend;
using design::withOpacity;

std::string snackbarIconName(const SnackbarOptions& options) {
    // Callers name icons the way their logic does ("push_pin"); the window shows a theme icon.
    if (options.icon) {
        // A name without a theme icon comes back empty and falls through to the defaults below.
        if (const auto shown = design::themeIconName(*options.icon); !shown.empty()) {
            return std::string(shown);
        }
    }
    return options.isError ? "dialog-error-symbolic" : "dialog-information-symbolic";
}

bool snackbarShowsTappableText(const SnackbarOptions& options) {
    return options.tappableText && !options.tappableText->empty() &&
           static_cast<bool>(options.onTappableTextPressed);
}

double snackbarTop(double safeAreaTop, bool belowTopAppBar) {
    return safeAreaTop + (belowTopAppBar ? 66.0 : 14.0);
}

SnackbarWidthBounds snackbarWidthBounds(double windowWidth, bool fullWidth) {
    if (fullWidth) {
        return {windowWidth, windowWidth};
    }
    // A window 300 wide gives 150 to 270, one 1000 wide gives 200 to 420.
    return {std::min(windowWidth / 2.0, 200.0), std::min(windowWidth * 0.9, 420.0)};
}

double snackbarWidth(double windowWidth, bool fullWidth, double natural) {
    const auto bounds = snackbarWidthBounds(windowWidth, fullWidth);
    return std::clamp(natural, bounds.min, std::max(bounds.min, bounds.max));
}

std::chrono::milliseconds snackbarHideAt(std::chrono::milliseconds duration) {
    return std::max(duration - kSnackbarExitLead, std::chrono::milliseconds(0));
}

SnackbarFrame snackbarFrameAt(std::chrono::milliseconds elapsed,
                              std::chrono::milliseconds duration) {
    SnackbarFrame frame;
    // Tested first, so a zero duration is removed at once; the other fields keep their hidden
    // defaults.
    if (elapsed >= duration) {
        frame.removed = true;
        return frame;
    }
    const double span = static_cast<double>(kSnackbarAnimation.count());
    const auto hideAt = snackbarHideAt(duration);
    const auto t = static_cast<double>(std::max<long long>(elapsed.count(), 0));
    if (elapsed < hideAt) {
        frame.value = std::min(t / span, 1.0);
    } else {
        // A card of 700 ms hides at 200 ms, when the value is only 0.5, and is back at 0 by 400
        // ms. At 500 ms or less the hide time is 0, so the value never leaves 0.
        const double atHide = std::min(static_cast<double>(hideAt.count()) / span, 1.0);
        frame.value = std::max(atHide - (t - static_cast<double>(hideAt.count())) / span, 0.0);
    }
    frame.slide = -kSnackbarSlideDistance * (1.0 - design::curves::easeOutCubic(frame.value));
    frame.opacity = design::curves::easeIn(frame.value);
    return frame;
}

SnackbarColors snackbarColors(const design::ColorScheme& scheme, bool isError) {
    const bool dark = scheme.isDark();
    const auto accent = isError ? scheme.error : scheme.primary;
    // A scheme without the container roles leaves them at 0: fall back to the surface.
    const auto base =
        scheme.surfaceContainerHighest != 0 ? scheme.surfaceContainerHighest : scheme.surface;
    // The light scheme's value comes first, the dark one's second.
    const auto pick = [dark](double light, double darkValue) { return dark ? darkValue : light; };
    SnackbarColors c;
    if (isError) {
        c.background =
            alphaBlend(withOpacity(accent, pick(0.10, 0.16)), withOpacity(base, pick(0.97, 0.98)));
        c.border = alphaBlend(withOpacity(accent, 0.18),
                              withOpacity(scheme.outlineVariant, pick(0.32, 0.5)));
        c.badge = withOpacity(accent, pick(0.12, 0.18));
        c.icon = withOpacity(accent, 0.94);
    } else {
        c.background =
            alphaBlend(withOpacity(accent, pick(0.05, 0.08)), withOpacity(base, pick(0.98, 0.96)));
        c.border = alphaBlend(withOpacity(accent, 0.14),
                              withOpacity(scheme.outlineVariant, pick(0.32, 0.5)));
        c.badge = withOpacity(accent, pick(0.10, 0.18));
        c.icon = withOpacity(accent, 0.9);
    }
    c.shadow = withOpacity(design::kBlack, pick(0.12, 0.28));
    c.text = withOpacity(scheme.onSurface, pick(0.9, 0.96));
    c.actionBackground = withOpacity(accent, pick(0.14, 0.22));
    c.actionForeground = withOpacity(accent, 0.96);
    return c;
}

bool snackbarSwipeDismisses(double dragUp, double cardHeight) {
    // A card 60 high needs a drag of 24. A height of 0 counts as 1, which keeps the threshold at
    // 0.4 or more.
    return dragUp > 0 && dragUp >= 0.4 * std::max(cardHeight, 1.0);
}

}  // namespace kestrova::app
