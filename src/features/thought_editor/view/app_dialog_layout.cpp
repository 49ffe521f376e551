/*
 * Computes a sheet's width and top gap from the screen size alone.
 */
#include "features/thought_editor/view/app_dialog_layout.h"

#include <algorithm>

namespace kestrova::thought_editor::view {

AppDialogLayout appDialogLayout(double screenWidth, double screenHeight, bool fullScreenOnMobile) {
    AppDialogLayout layout;
    layout.fullScreen = fullScreenOnMobile && std::min(screenWidth, screenHeight) < 600;
    if (layout.fullScreen) {
        layout.width = screenWidth;
        layout.topGap = 0;
        return layout;
    }
    layout.width = screenWidth >= 560 ? 560 : std::max(0.0, screenWidth - 24);
    // A height of 500 gives a gap of 60. Below 200 the floor of 24 applies, above 1000 the cap of
    // 120.
    layout.topGap = std::clamp(screenHeight * 0.12, 24.0, 120.0);
    return layout;
}

}  // namespace kestrova::thought_editor::view
