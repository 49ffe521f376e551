/*
 * Copies, blends and resolves markdown colours. A palette may leave any colour missing, and that
 * absence carries meaning: copyWith reads it as "keep", and MarkdownTextStyler reads it as "try
 * the next source". Themes fill a palette, lerp mixes two during a theme change, and fromContext
 * turns the result into one concrete colour per role.
 */
#include "design/theme/markdown_palette.h"

namespace kestrova::design {

namespace {

// Serves the heading map, whose field is not itself optional. The new map replaces the old one
// whole: a change holding only level 1 drops levels 2 to 6.
template <typename T>
void replaceIf(T& field, const std::optional<T>& value) {
    if (value) {
        field = *value;
    }
}

// Needed beside the template, which cannot match an optional field: T would have to be both
// OptColor and Argb. A missing value leaves the field alone, so copyWith can set a colour but
// cannot clear one.
void replaceIf(OptColor& field, const OptColor& value) {
    if (value) {
        field = value;
    }
}

}  // namespace

MarkdownPalette MarkdownPalette::copyWith(const Changes& c) const {
    MarkdownPalette p = *this;
    replaceIf(p.baseColor, c.baseColor);
    replaceIf(p.boldColor, c.boldColor);
    replaceIf(p.bulletListColor, c.bulletListColor);
    replaceIf(p.customBackgroundColor, c.customBackgroundColor);
    replaceIf(p.editorSurfaceColor, c.editorSurfaceColor);
    replaceIf(p.headingColors, c.headingColors);
    replaceIf(p.italicColor, c.italicColor);
    replaceIf(p.linkColor, c.linkColor);
    replaceIf(p.listColor, c.listColor);
    replaceIf(p.markerColor, c.markerColor);
    replaceIf(p.newThoughtOutlineColor, c.newThoughtOutlineColor);
    replaceIf(p.numberedListColor, c.numberedListColor);
    replaceIf(p.primaryAccent, c.primaryAccent);
    replaceIf(p.secondaryAccent, c.secondaryAccent);
    replaceIf(p.tertiaryAccent, c.tertiaryAccent);
    replaceIf(p.todoCheckedColor, c.todoCheckedColor);
    replaceIf(p.todoStrikeColor, c.todoStrikeColor);
    replaceIf(p.todoUncheckedColor, c.todoUncheckedColor);
    return p;
}

// Starts from an empty palette, so a field added to the struct must be added here too, or it would
// vanish during a theme change.
MarkdownPalette MarkdownPalette::lerp(const MarkdownPalette& o, double t) const {
    MarkdownPalette p;
    p.quoteBarColor = lerpColor(quoteBarColor, o.quoteBarColor, t);
    p.quoteTextColor = lerpColor(quoteTextColor, o.quoteTextColor, t);
    p.linkColor = lerpColor(linkColor, o.linkColor, t);
    p.thoughtLinkColor = lerpColor(thoughtLinkColor, o.thoughtLinkColor, t);
    p.markerColor = lerpColor(markerColor, o.markerColor, t);
    // Levels only this palette has keep their colour; levels of the other are blended in.
    p.headingColors = headingColors;
    // The result holds the union of both sets of levels. With levels 1 and 2 here and 2 and 3 in
    // the other, level 1 is kept unchanged even at t = 1, level 2 is blended, and level 3 starts
    // from a missing colour.
    for (const auto& [level, color] : o.headingColors) {
        const auto mine = headingColors.find(level);
        const OptColor from = mine == headingColors.end() ? OptColor{} : OptColor{mine->second};
        // The map stores plain colours, so a blend that yields nothing falls back to the other
        // palette's colour.
        p.headingColors[level] = lerpColor(from, OptColor{color}, t).value_or(color);
    }
    p.baseColor = lerpColor(baseColor, o.baseColor, t);
    p.primaryAccent = lerpColor(primaryAccent, o.primaryAccent, t);
    p.secondaryAccent = lerpColor(secondaryAccent, o.secondaryAccent, t);
    p.tertiaryAccent = lerpColor(tertiaryAccent, o.tertiaryAccent, t);
    p.boldColor = lerpColor(boldColor, o.boldColor, t);
    p.italicColor = lerpColor(italicColor, o.italicColor, t);
    p.listColor = lerpColor(listColor, o.listColor, t);
    p.bulletListColor = lerpColor(bulletListColor, o.bulletListColor, t);
    p.numberedListColor = lerpColor(numberedListColor, o.numberedListColor, t);
    p.todoCheckedColor = lerpColor(todoCheckedColor, o.todoCheckedColor, t);
    p.todoUncheckedColor = lerpColor(todoUncheckedColor, o.todoUncheckedColor, t);
    p.todoStrikeColor = lerpColor(todoStrikeColor, o.todoStrikeColor, t);
    p.twinEditorHighlight = lerpColor(twinEditorHighlight, o.twinEditorHighlight, t);
    p.customBackgroundColor = lerpColor(customBackgroundColor, o.customBackgroundColor, t);
    p.editorSurfaceColor = lerpColor(editorSurfaceColor, o.editorSurfaceColor, t);
    p.newThoughtOutlineColor = lerpColor(newThoughtOutlineColor, o.newThoughtOutlineColor, t);
    return p;
}

// A null palette is allowed and acts like an empty one, so the scheme decides every role.
MarkdownTextStyler MarkdownTextStyler::fromContext(const ColorScheme& scheme,
                                                   const MarkdownPalette* palette) {
    static const MarkdownPalette kEmpty;
    const MarkdownPalette& p = palette != nullptr ? *palette : kEmpty;
    // Returns the first colour present, in the order given. In the soft light theme boldColor is
    // missing, so bold becomes the primary accent 0xFF1A48CE; the soft dark theme sets boldColor,
    // so 0xFF6E9BE0 wins over its accent.
    auto pick = [](std::initializer_list<OptColor> chain, Argb fallback) {
        for (const OptColor& c : chain) {
            if (c) {
                return *c;
            }
        }
        return fallback;
    };
    const Argb tertiary = scheme.tertiaryOrSecondary();
    MarkdownTextStyler s;
    s.baseText = pick({p.baseColor}, scheme.onSurface);
    s.firstAccent = pick({p.primaryAccent}, scheme.primary);
    s.secondAccent = pick({p.secondaryAccent}, scheme.secondary);
    s.struckThrough = pick({p.tertiaryAccent}, tertiary);
    s.inlineCodeText = pick({p.primaryAccent}, scheme.primary);
    // The palette has no say here: the background is the scheme's primary at 10%, even when the
    // code text uses the palette's accent.
    s.inlineCodeBackground = withOpacity(scheme.primary, 0.10);
    s.bold = pick({p.boldColor, p.primaryAccent}, scheme.primary);
    s.italic = pick({p.italicColor, p.secondaryAccent}, scheme.secondary);
    s.listText = pick({p.listColor, p.baseColor}, scheme.onSurface);
    s.bullet = pick({p.bulletListColor, p.secondaryAccent}, scheme.secondary);
    s.listNumber = pick({p.numberedListColor, p.primaryAccent}, scheme.primary);
    s.syntaxMarker = pick({p.markerColor}, withOpacity(scheme.onSurface, 0.40));
    s.todoDoneBox = pick({p.todoCheckedColor}, tertiary);
    s.todoOpenBox = pick({p.todoUncheckedColor}, scheme.onSurfaceVariantOrOnSurface());
    s.todoDoneStrike = pick({p.todoStrikeColor}, withOpacity(scheme.onSurface, 0.60));
    s.wikiLink = pick({p.linkColor}, scheme.primary);
    s.markdownLinkLabel = pick({p.italicColor, p.secondaryAccent}, scheme.secondary);
    s.quoteBar = pick({p.quoteBarColor}, scheme.secondary);
    s.quoteText = pick({p.quoteTextColor}, withOpacity(scheme.onSurface, 0.90));
    // Copied without a fallback: a level the palette lacks stays absent, and the reader of the map
    // has to handle that.
    s.headingColors = p.headingColors;
    // Stays optional, unlike syntaxMarker, so a caller can tell whether the palette set a marker
    // colour at all.
    s.rawMarker = p.markerColor;
    return s;
}

}  // namespace kestrova::design
