/*
 * Resolves the look of a text run in two passes. The first merges the plain meaning of the
 * attributions onto the block's text style; the second picks a themed colour for links, companion
 * text, bold or italics. An explicit colour attribution ends the work after the first pass. Themed
 * colours come from the first palette entry that is set, with a scheme colour as last resort, and
 * they take over the opacity of the text colour they replace. The note-link test is shared with
 * the table cell look.
 */
#include "features/thought_editor/logic/style/inline_styler.h"

#include <algorithm>
#include <charconv>

#include "design/theme/type_scale.h"

namespace kestrova::thought_editor {

namespace {

using design::Argb;
using Kind = Attribution::Kind;

// Going through unsigned char matters for UTF-8 bytes above 127, which as negative char values
// would be undefined input for tolower.
std::string asciiLower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// Quill's named sizes are relative to the body text; "14px" or "14" are pixels.
std::optional<double> sizeFromValue(std::string_view value, double baseSize) {
    // At a base size of 16 the three names give 12, 24 and 40.
    if (value == "small")
        return baseSize * 0.75;
    if (value == "large")
        return baseSize * 1.5;
    if (value == "huge")
        return baseSize * 2.5;
    double px = 0;
    auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), px);
    // Text without a leading number, a size of zero or less and a size above 400 give none, so the
    // run keeps the block's size.
    if (ec != std::errc() || px <= 0 || px > 400)
        return std::nullopt;
    // The number parser stops at the first character it can't use, so "14px" leaves "px" and
    // passes, while "14pt" and "14 px" are refused.
    const std::string_view rest(end, value.data() + value.size() - end);
    if (!rest.empty() && rest != "px")
        return std::nullopt;
    return px;
}

std::string fontFamilyFromValue(std::string_view value) {
    if (value == "monospace")
        return design::kMonospaceFontFamily;
    return std::string(value);
}

// Step 1: the plain meaning of each attribution, merged onto the block's style.
ResolvedInlineStyle defaultInlineStyle(const std::vector<Attribution>& attributions,
                                       const EditorTextStyle& style,
                                       const design::ColorScheme& scheme) {
    ResolvedInlineStyle out;
    out.text = style;
    bool codeBackground = false;
    // Attributions apply in list order, so where two set the same field the later one wins: a font
    // after code replaces the monospace family.
    for (const Attribution& a : attributions) {
        switch (a.kind) {
            case Kind::Bold:
                out.text.fontWeight = 700;
                break;
            case Kind::Italics:
                out.text.italic = true;
                break;
            case Kind::Underline:
            case Kind::Link:
                out.underline = true;
                break;
            case Kind::Strikethrough:
                out.strikethrough = true;
                break;
            case Kind::Code:
                out.text.fontFamily = design::kMonospaceFontFamily;
                codeBackground = true;
                break;
            case Kind::Script:
                if (a.value == "super")
                    out.script = ScriptPosition::superscript;
                else if (a.value == "sub")
                    out.script = ScriptPosition::subscript;
                break;
            case Kind::Font:
                if (!a.value.empty())
                    out.text.fontFamily = fontFamilyFromValue(a.value);
                break;
            case Kind::Size:
                // Named sizes scale the block's size, not the size reached so far, so two size
                // attributions don't multiply.
                if (auto size = sizeFromValue(a.value, style.fontSize))
                    out.text.fontSize = *size;
                break;
            case Kind::Color:
                if (auto c = parseAttributionColor(a.value))
                    out.text.color = *c;
                break;
            case Kind::Background:
                if (auto c = parseAttributionColor(a.value))
                    out.background = *c;
                break;
            case Kind::TwinEditorSessionHighlight:
                break;  // a colour, chosen below
        }
    }
    // Decided after the loop so that an explicit background wins over the code shade whichever of
    // the two comes first in the list.
    if (codeBackground && !out.background)
        out.background = design::withOpacity(scheme.primary, 0.10);
    return out;
}

bool has(const std::vector<Attribution>& attributions, Kind kind) {
    return std::any_of(attributions.begin(), attributions.end(),
                       [kind](const Attribution& a) { return a.kind == kind; });
}

// Text without a colour of its own counts as fully opaque.
double currentOpacity(const EditorTextStyle& style) {
    return style.color ? design::opacityOf(*style.color) : 1.0;
}

}  // namespace

std::optional<Argb> parseAttributionColor(std::string_view value) {
    // These are the lengths of "#rgb" and "#rrggbb"; the test also keeps front() from being called
    // on an empty view.
    if (value.size() != 4 && value.size() != 7)
        return std::nullopt;
    if (value.front() != '#')
        return std::nullopt;
    std::string hex(value.substr(1));
    // Doubles each digit of the short form: "1af" becomes "11aaff".
    if (hex.size() == 3)
        hex = {hex[0], hex[0], hex[1], hex[1], hex[2], hex[2]};
    unsigned rgb = 0;
    auto [end, ec] = std::from_chars(hex.data(), hex.data() + hex.size(), rgb, 16);
    // Parsing stops without an error at a character that isn't a hex digit, so the end must be
    // checked too: "#12x456" would otherwise pass as 0x12.
    if (ec != std::errc() || end != hex.data() + hex.size())
        return std::nullopt;
    return 0xFF000000u | rgb;
}

bool isNoteLinkAddress(std::string_view address) {
    const auto colon = address.find(':');
    if (colon == std::string_view::npos || asciiLower(address.substr(0, colon)) != "kestrova")
        return false;
    std::string_view rest = address.substr(colon + 1);
    if (!rest.starts_with("//"))
        return false;
    rest.remove_prefix(2);
    const auto hostEnd = rest.find_first_of("/?#");
    return asciiLower(rest.substr(0, hostEnd)) == "thought";
}

ResolvedInlineStyle styleEditorInlineText(const std::vector<Attribution>& attributions,
                                          const EditorTextStyle& style,
                                          const design::MarkdownPalette* palette,
                                          const design::ColorScheme& scheme) {
    // The test below asks whether a colour attribution is present, not whether its value could be
    // read; with an unreadable value the run keeps the block's colour.
    ResolvedInlineStyle out = defaultInlineStyle(attributions, style, scheme);
    // An explicit colour wins over every themed colour below.
    if (has(attributions, Kind::Color))
        return out;

    auto pick = [](std::initializer_list<design::OptColor> choices, Argb fallback) {
        for (const auto& c : choices)
            if (c)
                return *c;
        return fallback;
    };
    // An empty palette takes the place of a null one, so the picks below need no null test. It
    // must live as long as the reference bound to it.
    const design::MarkdownPalette none;
    const design::MarkdownPalette& p = palette ? *palette : none;

    if (has(attributions, Kind::Link)) {
        const bool noteLink =
            std::any_of(attributions.begin(), attributions.end(), [](const Attribution& a) {
                return a.kind == Kind::Link && isNoteLinkAddress(a.value);
            });
        const Argb color = noteLink ? pick({p.thoughtLinkColor, p.italicColor, p.secondaryAccent},
                                           scheme.secondary)
                                    : pick({p.linkColor}, scheme.primary);
        // Passes just the text's opacity, while the bold, italic and companion colours below
        // multiply it with their own.
        const Argb shown = design::withOpacity(color, currentOpacity(out.text));
        out.text.color = shown;
        out.decorationColor = shown;
        return out;
    }

    std::optional<Argb> color;
    // The first match decides: a run that is both bold and italic gets the bold colour.
    if (has(attributions, Kind::TwinEditorSessionHighlight)) {
        color = pick({p.twinEditorHighlight, p.tertiaryAccent}, scheme.tertiaryOrSecondary());
    } else if (has(attributions, Kind::Bold)) {
        color = pick({p.boldColor, p.primaryAccent}, scheme.primary);
    } else if (has(attributions, Kind::Italics)) {
        color = pick({p.italicColor, p.secondaryAccent}, scheme.secondary);
    }
    if (!color)
        return out;
    // Text at opacity 0.5 with an accent at 0.8 ends at 0.4, so faded text stays faded when it is
    // emphasised.
    out.text.color =
        design::withOpacity(*color, currentOpacity(out.text) * design::opacityOf(*color));
    return out;
}

}  // namespace kestrova::thought_editor
