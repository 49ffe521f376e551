/*
 * Turns a theme into an ordered list of partial style rules and resolves the look of an editor
 * block from it. The constructor fills the list once from the key, general rules first and the
 * last-block rule at the end. Resolving a block starts from the base text style and applies each
 * matching rule in list order, so a later rule overrides an earlier one, but only in the fields it
 * sets. Inline styling then builds on the text style resolved for the block.
 */
#include "features/thought_editor/logic/style/editor_stylesheet.h"

#include "features/thought_editor/logic/style/heading_colors.h"

namespace kestrova::thought_editor {

namespace {

using design::withOpacity;

// Applied to every block by the second catch-all rule; the table rule lifts it again.
constexpr double kMaxTextWidth = 640;

// Leaves font family, letter spacing and italic unset, so those come from earlier rules; an empty
// colour or weight is inherited in the same way.
PartialTextStyle textStyle(std::optional<Argb> color, double size, std::optional<int> weight,
                           double lineHeight) {
    PartialTextStyle s;
    s.color = color;
    s.fontSize = size;
    s.fontWeight = weight;
    s.lineHeight = lineHeight;
    return s;
}

PartialInsets top(double value) {
    PartialInsets p;
    p.top = value;
    return p;
}

StyleRule rule(BlockSelector selector) {
    StyleRule r;
    r.selector = std::move(selector);
    return r;
}

// The spacing the editor's own rules leave to the defaults: quotes, rules and media blocks.
void appendDefaultRules(std::vector<StyleRule>& rules, const EditorTextStyle& base) {
    // Comes first and sets every text field and all four paddings, so the rules after it can be
    // partial.
    StyleRule every = rule(BlockSelector::all());
    PartialTextStyle full;
    full.fontFamily = base.fontFamily;
    full.fontSize = base.fontSize;
    full.lineHeight = base.lineHeight;
    full.letterSpacing = base.letterSpacing;
    full.fontWeight = base.fontWeight;
    full.italic = false;
    full.color = base.color;
    every.textStyle = full;
    every.padding = PartialInsets{0.0, 0.0, 0.0, 0.0};
    rules.push_back(std::move(every));

    StyleRule quote = rule(BlockSelector::type("blockquote"));
    quote.padding = top(12);
    rules.push_back(std::move(quote));
    StyleRule hr = rule(BlockSelector::type("horizontalRule"));
    hr.padding = PartialInsets{std::nullopt, std::nullopt, 12.0, 12.0};
    rules.push_back(std::move(hr));
    for (const char* media : {"image", "imageRow", "video", "audio", "file", "opaque"}) {
        StyleRule r = rule(BlockSelector::type(media));
        r.padding = top(12);
        rules.push_back(std::move(r));
    }
}

// Derives the code block's box and its chip and copy button from the theme colours. The chip label
// takes its size, weight and spacing from the labelSmall role, so it follows changes to the type
// scale.
CodeBlockBoxStyle codeBoxStyle(const EditorStylesheetKey& key) {
    const design::ColorScheme& s = key.scheme;
    CodeBlockBoxStyle box;
    box.fill = withOpacity(s.surface, 0.5);
    box.border = withOpacity(s.outlineVariant, 0.4);
    box.insets = {14, 14, 12, 12};
    // A reference into box, so the settings below land in the returned value.
    code::CodeBlockChromeLook& chrome = box.chrome;
    chrome.chipFill = withOpacity(s.surface, 0.6);
    chrome.chipRadius = 6;
    chrome.chipPaddingH = 8;
    chrome.chipPaddingV = 4;
    const design::TypeScaleRole& label = design::appTypeScaleRole(design::TextRole::labelSmall);
    chrome.chipFontSize = label.size;
    chrome.chipFontWeight = label.weight;
    chrome.chipLetterSpacing = label.letterSpacing;
    chrome.chipLabel = withOpacity(s.onSurface, 0.6);
    chrome.copyIcon = withOpacity(s.onSurface, 0.7);
    chrome.copyIconSize = 18;
    // Compact on pointer screens, finger-sized on touch screens.
    chrome.copyButtonSize = static_cast<int>(design::sizesOf(key.density).iconButtonSize);
    chrome.gap = 2;
    return box;
}

}  // namespace

// Gathers the inputs the stylesheet is built from. A palette passed by the caller wins over the
// theme's own, and a null one falls back to it.
EditorStylesheetKey EditorStylesheetKey::fromTheme(const design::AppThemeData& theme,
                                                   double bottomInset, design::AppDensity density,
                                                   const design::MarkdownPalette* palette) {
    EditorStylesheetKey key;
    key.scheme = theme.scheme;
    const auto& bodyLarge = theme.text[design::TextRole::bodyLarge];
    if (bodyLarge) {
        key.baseTextStyle = *bodyLarge;
    } else {
        // Without a bodyLarge style in the theme, the type scale supplies the metrics and the
        // scheme supplies the colour.
        const design::TypeScaleRole& r = design::appTypeScaleRole(design::TextRole::bodyLarge);
        key.baseTextStyle = {r.size, r.letterSpacing, r.lineHeight, r.weight,
                             theme.scheme.onSurface};
    }
    key.palette = palette ? *palette : theme.markdown;
    key.bottomInset = bottomInset;
    key.density = density;
    return key;
}

// Overwrites only the fields that are set. A set value of 0 or false still counts, which is how a
// rule can reset something an earlier one turned on.
void PartialTextStyle::applyTo(EditorTextStyle& style) const {
    if (fontFamily)
        style.fontFamily = *fontFamily;
    if (fontSize)
        style.fontSize = *fontSize;
    if (lineHeight)
        style.lineHeight = *lineHeight;
    if (letterSpacing)
        style.letterSpacing = *letterSpacing;
    if (fontWeight)
        style.fontWeight = *fontWeight;
    if (italic)
        style.italic = *italic;
    if (color)
        style.color = *color;
}

void PartialInsets::applyTo(EdgeInsets& insets) const {
    if (left)
        insets.left = *left;
    if (right)
        insets.right = *right;
    if (top)
        insets.top = *top;
    if (bottom)
        insets.bottom = *bottom;
}

// The order of the push_back calls is the order of precedence: moving a general rule below a
// specific one would let it override that one.
EditorStylesheet::EditorStylesheet(EditorStylesheetKey key) : key_(std::move(key)) {
    // Refers to the member because the parameter has been moved from by this point.
    const design::ColorScheme& s = key_.scheme;
    base_.fontFamily = design::kInterfaceFontFamily;
    base_.fontSize = key_.baseTextStyle.size;
    base_.letterSpacing = key_.baseTextStyle.letterSpacing;
    base_.fontWeight = key_.baseTextStyle.weight;
    // Line height and colour are set here rather than taken from the key's base text style, which
    // supplies only size, letter spacing and weight.
    base_.lineHeight = 1.25;
    base_.color = s.onSurface;

    // Must follow the assignments above, since the default rule copies base_.
    appendDefaultRules(rules_, base_);

    const design::MarkdownPalette* p = palette();
    const design::Argb quoteColor =
        p && p->quoteTextColor ? *p->quoteTextColor : withOpacity(s.onSurface, 0.7);

    StyleRule every = rule(BlockSelector::all());
    PartialTextStyle baseText;
    baseText.fontFamily = base_.fontFamily;
    baseText.fontSize = base_.fontSize;
    baseText.lineHeight = base_.lineHeight;
    baseText.color = base_.color;
    every.textStyle = baseText;
    // The last two sides stay unset because this rule also matches blocks that the default rules
    // have already padded; zeros there would wipe out the 12s of the horizontal rule.
    every.padding = PartialInsets{0.0, 0.0, std::nullopt, std::nullopt};
    every.maxWidth = std::optional<double>(kMaxTextWidth);
    rules_.push_back(std::move(every));

    StyleRule paragraph = rule(BlockSelector::type("paragraph"));
    paragraph.padding = top(10);
    rules_.push_back(std::move(paragraph));

    StyleRule code = rule(BlockSelector::type("code"));
    code.textStyle = textStyle(s.onSurface, 15, std::nullopt, 1.35);
    // The helper leaves the family unset, so the monospace font is added separately; without it
    // code would inherit the interface font.
    code.textStyle->fontFamily = design::kMonospaceFontFamily;
    code.padding = top(12);
    code.codeBox = codeBoxStyle(key_);
    rules_.push_back(std::move(code));

    StyleRule listItem = rule(BlockSelector::type("listItem"));
    listItem.padding = PartialInsets{24.0, std::nullopt, 8.0, std::nullopt};
    rules_.push_back(std::move(listItem));

    StyleRule task = rule(BlockSelector::type("task"));
    task.padding = PartialInsets{24.0, std::nullopt, 0.0, 0.0};
    rules_.push_back(std::move(task));

    struct Heading {
        double size;
        int weight;
        double lineHeight;
        double top;
    };
    constexpr Heading kHeadings[6] = {{34, 700, 1.2, 18},  {26, 700, 1.2, 14}, {22, 700, 1.2, 12},
                                      {19, 600, 1.25, 10}, {17, 600, 1.25, 8}, {15, 600, 1.25, 6}};
    for (int level = 1; level <= 6; ++level) {
        // Levels count from 1 and the array from 0. Level 1 gives the type "header1" with size 34,
        // weight 700 and 18 of padding above.
        const Heading& h = kHeadings[level - 1];
        StyleRule r = rule(BlockSelector::type("header" + std::to_string(level)));
        r.textStyle = textStyle(headingColor(level), h.size, h.weight, h.lineHeight);
        r.padding = top(h.top);
        rules_.push_back(std::move(r));
    }

    // Sets no padding, so the 12 above a quote from the default rules remains.
    StyleRule quote = rule(BlockSelector::type("blockquote"));
    quote.textStyle = textStyle(quoteColor, 18, 600, 1.25);
    rules_.push_back(std::move(quote));

    StyleRule table = rule(BlockSelector::type("tableBlock"));
    // An engaged but empty limit: it removes the maximum width set for all blocks, whereas leaving
    // the field unset would keep 640.
    table.maxWidth = std::optional<double>();
    table.padding = top(14);
    EditorTableStyle tableStyle;
    // A header cell needs a complete style, so it starts as a copy of the base and the partial
    // style is laid over it, keeping the base family and letter spacing.
    tableStyle.headerText = base_;
    textStyle(s.onSurface, 15, 700, base_.lineHeight).applyTo(tableStyle.headerText);
    tableStyle.cellPadding = {12, 12, 10, 10};
    tableStyle.borderColor = withOpacity(s.outlineVariant, 0.7);
    tableStyle.headerRowBackground = withOpacity(s.surfaceContainerHighest, 0.72);
    table.table = tableStyle;
    rules_.push_back(std::move(table));

    // Stays at the end so that the bottom inset replaces, rather than adds to, whatever bottom
    // padding the final block's own type set.
    StyleRule last = rule(BlockSelector::last());
    last.padding = PartialInsets{std::nullopt, std::nullopt, std::nullopt, key_.bottomInset};
    rules_.push_back(std::move(last));
}

Argb EditorStylesheet::headingColor(int level) const {
    static const std::map<int, Argb> kNoHeadings;
    const design::MarkdownPalette* p = palette();
    // The namespace qualifier is needed: inside the class the plain name finds this member, not
    // the free function. The static empty map stands in when there is no palette.
    return thought_editor::headingColor(p ? p->headingColors : kNoHeadings, level, key_.scheme);
}

ResolvedBlockStyle EditorStylesheet::blockStyle(const Block& block, bool isLastBlock) const {
    return blockStyleForType(blockTypeName(block), isLastBlock);
}

// A type without a rule of its own still gets the base text and the catch-all rules. Text and
// padding merge field by field, while a table or code box style is replaced as a whole.
ResolvedBlockStyle EditorStylesheet::blockStyleForType(std::string_view blockType,
                                                       bool isLastBlock) const {
    ResolvedBlockStyle out;
    out.blockType = std::string(blockType);
    out.text = base_;
    for (const StyleRule& r : rules_) {
        const bool matches = r.selector.kind == BlockSelector::Kind::everyBlock ||
                             (r.selector.kind == BlockSelector::Kind::lastBlock && isLastBlock) ||
                             (r.selector.kind == BlockSelector::Kind::blockType &&
                              r.selector.blockType == blockType);
        if (!matches)
            continue;
        if (r.textStyle)
            r.textStyle->applyTo(out.text);
        if (r.padding)
            r.padding->applyTo(out.padding);
        if (r.maxWidth)
            out.maxWidth = *r.maxWidth;
        if (r.table)
            out.table = r.table;
        if (r.codeBox)
            out.codeBox = r.codeBox;
    }
    // Computed after the loop because rules may change the font size. At size 15 one level is 15 *
    // 0.6 * 4 = 36.
    out.indentPerLevel = out.text.fontSize * 0.6 * 4;
    return out;
}

// Takes the already resolved block, so inline text starts from that block's size, weight and
// colour rather than from the base.
ResolvedInlineStyle EditorStylesheet::inlineStyle(const std::vector<Attribution>& attributions,
                                                  const ResolvedBlockStyle& block) const {
    return styleEditorInlineText(attributions, block.text, palette(), key_.scheme);
}

// Gives the name that the rule selectors compare against, so the strings must match those used in
// the constructor exactly. Headings, quotes and code have no kind of their own here: their names
// can only come from the paragraph's block type, and an empty one means a plain paragraph.
std::string blockTypeName(const Block& block) {
    switch (block.kind) {
        case BlockKind::Paragraph: {
            std::string type = block.blockType();
            return type.empty() ? "paragraph" : type;
        }
        case BlockKind::ListItem:
            return "listItem";
        case BlockKind::Task:
            return "task";
        case BlockKind::Table:
            return "tableBlock";
        case BlockKind::Image:
            return "image";
        case BlockKind::HorizontalRule:
            return "horizontalRule";
        case BlockKind::Video:
            return "video";
        case BlockKind::Audio:
            return "audio";
        case BlockKind::File:
            return "file";
        case BlockKind::ImageRow:
            return "imageRow";
        case BlockKind::Opaque:
            return "opaque";
    }
    // Reached only by a value that matches none of the cases. With no default label, the compiler
    // can warn when a new kind is not handled.
    return "paragraph";
}

}  // namespace kestrova::thought_editor
