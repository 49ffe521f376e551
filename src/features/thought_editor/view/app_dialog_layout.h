// Where the app's palette-style sheets (the command palette, quick open, the note picker) sit:
// full screen on a compact screen when the caller asks for it, else a box 560 wide (the screen
// width − 24 on a narrower one) near the top centre, 12 % of the height down (24..120).
#pragma once

namespace kestrova::thought_editor::view {

struct AppDialogLayout {
    bool fullScreen = false;
    double width = 560;
    double topGap = 24;
};

// A screen whose shortest side is under 600 is compact.
AppDialogLayout appDialogLayout(double screenWidth, double screenHeight, bool fullScreenOnMobile);

}  // namespace kestrova::thought_editor::view
