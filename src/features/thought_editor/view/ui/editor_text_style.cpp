#include "features/thought_editor/view/ui/editor_text_style.h"

namespace kestrova::thought_editor::view {

EditorTextStyle editorTextStyleFor(const design::AppThemeData& theme, bool compact) {
    const auto& scheme = theme.scheme;
    const auto styler = design::MarkdownTextStyler::fromContext(scheme, &theme.markdown);
    EditorTextStyle s;
    s.dark = theme.isDark();
    s.text = styler.baseText;
    s.muted = scheme.onSurfaceVariantOrOnSurface();
    s.link = styler.markdownLinkLabel;
    s.codeText = styler.inlineCodeText;
    s.codeBackground = styler.inlineCodeBackground;
    s.quoteBar = styler.quoteBar;
    s.bullet = styler.bullet;
    s.selection = design::withOpacity(scheme.primary, 0.25);
    const int gap = compact ? 2 : 4;
    BlockTextStyle paragraph;
    paragraph.pixelsAbove = gap;
    paragraph.pixelsBelow = gap;
    s.blocks["paragraph"] = paragraph;
    static constexpr double kHeadingSizes[] = {28, 24, 20, 18, 16, 15};
    for (int level = 1; level <= 6; ++level) {
        BlockTextStyle h = paragraph;
        h.fontSize = kHeadingSizes[level - 1];
        h.weight = level <= 2 ? 700 : 600;
        h.pixelsAbove = gap * (level <= 2 ? 4 : 3);
        const auto colour = styler.headingColors.find(level);
        if (colour != styler.headingColors.end()) {
            h.foreground = colour->second;
        }
        s.blocks["header" + std::to_string(level)] = h;
    }
    BlockTextStyle quote = paragraph;
    quote.leftMargin = 20;
    quote.foreground = styler.quoteText;
    s.blocks["blockquote"] = quote;
    BlockTextStyle code = paragraph;
    code.fontSize = 14;
    code.monospace = true;
    code.leftMargin = 12;
    code.foreground = styler.inlineCodeText;
    code.paragraphBackground = styler.inlineCodeBackground;
    s.blocks["code"] = code;
    BlockTextStyle list = paragraph;
    list.leftMargin = 26;
    s.blocks["list"] = list;
    s.blocks["task"] = paragraph;
    BlockTextStyle embed;
    embed.pixelsAbove = embed.pixelsBelow = gap * 2;
    s.blocks["embed"] = embed;
    return s;
}

}  // namespace kestrova::thought_editor::view
