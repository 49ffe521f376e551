// The colours of rendered and edited markdown that a theme carries, and the styler that resolves
// one colour per role from the palette with the colour scheme as fallback.
#pragma once

#include <map>
#include <optional>

#include "design/color.h"
#include "design/color_scheme.h"

namespace kestrova::design {

using OptColor = std::optional<Argb>;

struct MarkdownPalette {
    OptColor quoteBarColor;
    OptColor quoteTextColor;
    OptColor linkColor;
    OptColor thoughtLinkColor;
    OptColor markerColor;
    std::map<int, Argb> headingColors;  // level 1..6
    OptColor baseColor;
    OptColor primaryAccent;
    OptColor secondaryAccent;
    OptColor tertiaryAccent;
    OptColor boldColor;
    OptColor italicColor;
    OptColor listColor;
    OptColor bulletListColor;
    OptColor numberedListColor;
    OptColor todoCheckedColor;
    OptColor todoUncheckedColor;
    OptColor todoStrikeColor;
    OptColor twinEditorHighlight;
    OptColor customBackgroundColor;
    OptColor editorSurfaceColor;
    OptColor newThoughtOutlineColor;

    // Fields given replace, fields left out keep. The quote colours, the note-link colour and
    // the twin-editor highlight are not part of it and always kept.
    struct Changes {
        OptColor baseColor, boldColor, bulletListColor, customBackgroundColor, editorSurfaceColor;
        std::optional<std::map<int, Argb>> headingColors;
        OptColor italicColor, linkColor, listColor, markerColor, newThoughtOutlineColor,
            numberedListColor, primaryAccent, secondaryAccent, tertiaryAccent, todoCheckedColor,
            todoStrikeColor, todoUncheckedColor;
    };
    MarkdownPalette copyWith(const Changes& changes) const;

    MarkdownPalette lerp(const MarkdownPalette& other, double t) const;

    bool operator==(const MarkdownPalette&) const = default;
};

// One colour per markdown role: from the palette when it has one, else from the colour scheme.
struct MarkdownTextStyler {
    Argb baseText = 0, firstAccent = 0, secondAccent = 0, struckThrough = 0;
    Argb inlineCodeText = 0, inlineCodeBackground = 0, bold = 0, italic = 0;
    Argb listText = 0, bullet = 0, listNumber = 0, syntaxMarker = 0;
    Argb todoDoneBox = 0, todoOpenBox = 0, todoDoneStrike = 0;
    Argb wikiLink = 0, markdownLinkLabel = 0, quoteBar = 0, quoteText = 0;
    std::map<int, Argb> headingColors;
    OptColor rawMarker;

    static MarkdownTextStyler fromContext(const ColorScheme& scheme,
                                          const MarkdownPalette* palette);
};

}  // namespace kestrova::design
