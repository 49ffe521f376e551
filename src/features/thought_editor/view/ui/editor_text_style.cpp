/*
 * Flattens the editor's stylesheet into the plain values the view builds its tags from. A
 * stylesheet is made for the theme and density, each block style is resolved from it and rounded
 * to whole pixels, and the inline colours come from its inline styler or from the markdown styler.
 * The result shares ownership of that stylesheet, so runs of text can still be styled through it
 * later. A separate comparison tells whether two such results set their lines in equally.
 */
#include "features/thought_editor/view/ui/editor_text_style.h"

#include <algorithm>
#include <cmath>

#include "features/thought_editor/logic/style/editor_stylesheet.h"
#include "features/thought_editor/logic/style/inline_styler.h"

namespace kestrova::thought_editor::view {

namespace {

// Padding and code box inset are rounded separately and then added, so 10.5 and 10.5 give 11 + 11
// = 22, not 21.
BlockTextStyle fromResolved(const ResolvedBlockStyle& r, bool monospace) {
    BlockTextStyle s;
    s.fontSize = r.text.fontSize;
    s.weight = r.text.fontWeight;
    s.italic = r.text.italic;
    s.monospace = monospace;
    s.foreground = r.text.color;
    s.pixelsAbove = static_cast<int>(std::lround(r.padding.top));
    s.pixelsBelow = static_cast<int>(std::lround(r.padding.bottom));
    s.leftMargin = static_cast<int>(std::lround(r.padding.left));
    if (r.codeBox) {
        // The box is drawn round the block (DocumentView::drawOverlays), not as a line fill.
        s.leftMargin += static_cast<int>(std::lround(r.codeBox->insets.left));
    }
    return s;
}

}  // namespace

EditorTextStyle editorTextStyleFor(const design::AppThemeData& theme, bool compact) {
    // The editor's stylesheet decides sizes, weights, spacing and colours; this maps it onto the
    // view's tag set.
    auto shared = std::make_shared<const EditorStylesheet>(EditorStylesheetKey::fromTheme(
        theme, 32, compact ? design::AppDensity::touch : design::AppDensity::pointer));
    const EditorStylesheet& sheet = *shared;
    const auto& scheme = theme.scheme;
    const auto* palette = sheet.palette();
    const auto styler = design::MarkdownTextStyler::fromContext(scheme, palette);
    EditorTextStyle s;
    s.sheet = shared;
    s.dark = theme.isDark();
    s.text = sheet.baseTextStyle().color.value_or(scheme.onSurface);
    s.muted = scheme.onSurfaceVariantOrOnSurface();
    const auto base = sheet.blockStyleForType("paragraph");
    // The colour is resolved as a link run inside a paragraph, so the stylesheet can choose it by
    // address; the markdown label colour stands in when it sets none.
    auto linkColour = [&](const std::string& url) {
        const auto style = sheet.inlineStyle({Attribution::link(url)}, base)
                               .text.color.value_or(styler.markdownLinkLabel);
        return style;
    };
    s.link = linkColour("https://example.org");
    s.noteLink = linkColour("kestrova://thought/1");
    s.codeText = styler.inlineCodeText;
    s.codeBackground = styler.inlineCodeBackground;
    s.quoteBar = styler.quoteBar;
    s.bullet = styler.bullet;
    s.selection = design::withOpacity(scheme.primary, 0.25);
    s.surface = scheme.surface;
    // An empty family leaves the struct's default in place.
    if (!base.text.fontFamily.empty()) {
        s.textFamily = base.text.fontFamily;
    }
    // The step follows the paragraph font: at size 16 it is 16 * 0.6 * 4 = 38.4, rounded to 38.
    s.indentStep = static_cast<int>(std::lround(base.text.fontSize * 0.6 * 4));
    const char* types[] = {"paragraph", "header1", "header2",    "header3", "header4",
                           "header5",   "header6", "blockquote", "code"};
    for (const char* type : types) {
        const auto resolved = sheet.blockStyleForType(type);
        s.blocks[type] = fromResolved(resolved, std::string(type) == "code");
        if (std::string(type) == "code") {
            if (!resolved.text.fontFamily.empty()) {
                s.monoFamily = resolved.text.fontFamily;
            }
            if (resolved.codeBox) {
                s.codeChrome = resolved.codeBox->chrome;
            }
        }
    }
    // Must come after the loop, which assigns the whole entry and would discard the extra margin.
    s.blocks["blockquote"].leftMargin += 16;  // room for the quote bar
    s.blocks["list"] = fromResolved(sheet.blockStyleForType("listItem"), false);
    s.blocks["list"].leftMargin += 26;  // room for the bullet or number
    s.blocks["task"] = fromResolved(sheet.blockStyleForType("task"), false);
    s.blocks["embed"] = fromResolved(sheet.blockStyleForType("image"), false);
    return s;
}

// Fonts, colours and vertical spacing are ignored. The size check has to come first, because
// std::equal is given no end for `b`; both maps iterate in key order, so equal key sets pair up
// entry by entry.
bool sameLineMargins(const EditorTextStyle& a, const EditorTextStyle& b) {
    if (a.indentStep != b.indentStep || a.blocks.size() != b.blocks.size()) {
        return false;
    }
    return std::equal(a.blocks.begin(), a.blocks.end(), b.blocks.begin(),
                      [](const auto& x, const auto& y) {
                          return x.first == y.first && x.second.leftMargin == y.second.leftMargin;
                      });
}

}  // namespace kestrova::thought_editor::view
