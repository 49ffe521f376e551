// Colours and sizes of a code block's corner controls (language chip, copy button), as the
// editor stylesheet resolves them for the theme and density.
#pragma once

#include "design/color.h"

namespace kestrova::thought_editor::code {

struct CodeBlockChromeLook {
    design::Argb chipFill = 0x99FFFFFF;
    double chipRadius = 6;
    double chipPaddingH = 8, chipPaddingV = 4;
    design::Argb chipLabel = 0x99000000;
    double chipFontSize = 11;
    int chipFontWeight = 600;
    double chipLetterSpacing = 0;
    design::Argb copyIcon = 0xB3000000;
    int copyIconSize = 18;
    int copyButtonSize = 28;
    double gap = 2;  // between chip and button
    bool operator==(const CodeBlockChromeLook&) const = default;
};

}  // namespace kestrova::thought_editor::code
