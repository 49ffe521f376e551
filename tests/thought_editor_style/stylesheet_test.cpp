// The editor stylesheet: heading-colour fallbacks, rule cascade per block type, the inline
// styler's precedence and the one-instance-per-key cache, in every built-in theme.
#include <gtest/gtest.h>

#include "design/theme/app_theme_data.h"
#include "features/thought_editor/logic/style/editor_stylesheet.h"
#include "features/thought_editor/logic/style/heading_colors.h"

namespace kestrova::thought_editor {
namespace {

using design::AppThemeMode;
using design::withOpacity;

// Checks how a theme turns into text and block styles. A key made of colour scheme, base text
// style, optional palette and bottom inset builds a stylesheet; the sheet gives a style per block
// type, and that style is then handed to inlineStyle with the attributions of a piece of text. The
// block style has to come first, because inline colours start from its colour and take on its
// opacity. The scheme and palette colours used here differ from one another, so an expected value
// shows which role it came from.
design::ColorScheme scheme() {
    design::ColorScheme s;
    s.onSurface = 0xFF101010;
    s.primary = 0xFF0000AA;
    s.secondary = 0xFF00AA00;
    s.tertiary = 0xFFAA00AA;
    s.error = 0xFFCC0000;
    s.surface = 0xFFF0F0F0;
    s.outlineVariant = 0xFF888888;
    s.surfaceContainerHighest = 0xFFDDDDDD;
    return s;
}

// Passing nullopt leaves the palette out, which makes the sheet fall back to scheme colours.
EditorStylesheetKey keyWith(std::optional<design::MarkdownPalette> palette) {
    EditorStylesheetKey key;
    key.scheme = scheme();
    key.baseTextStyle = {16, 0, 1.47, 400, 0xFF101010};
    key.palette = std::move(palette);
    key.bottomInset = 32;
    return key;
}

TEST(HeadingColor, FallbacksWithoutAndWithPartialMap) {
    const auto s = scheme();
    struct Case {
        std::map<int, Argb> map;
        int level;
        Argb expected;
    };
    const std::map<int, Argb> onlyOne{{1, 0xFF123456}};
    // Level 3 goes to the scheme even when level 1 is mapped. Levels outside 1 to 6 are accepted:
    // 0 takes level 1's mapped colour, and 9 takes on-surface when the map is empty.
    const Case cases[] = {
        {{}, 1, s.onSurface},    {{}, 2, s.onSurface},     {{}, 3, s.primary},
        {{}, 4, s.primary},      {{}, 5, s.secondary},     {{}, 6, withOpacity(s.error, 0.9)},
        {{}, 9, s.onSurface},    {onlyOne, 2, 0xFF123456},  // level 2 follows level 1
        {onlyOne, 3, s.primary}, {onlyOne, 0, 0xFF123456}, {{{6, 0xFF00FF00}}, 6, 0xFF00FF00},
    };
    for (const Case& c : cases)
        EXPECT_EQ(headingColor(c.map, c.level, s), c.expected) << "level " << c.level;
}

TEST(EditorStylesheet, BlockRulesCascade) {
    const EditorStylesheet sheet(keyWith(std::nullopt));
    const auto s = scheme();

    const auto para = sheet.blockStyleForType("paragraph");
    // The size of 16 comes through from the base style, while padding, width and line height come
    // from the rules.
    EXPECT_EQ(para.padding, (EdgeInsets{0, 0, 10, 0}));
    EXPECT_EQ(para.maxWidth, 640);
    EXPECT_EQ(para.text.fontSize, 16);
    EXPECT_EQ(para.text.lineHeight, 1.25);
    EXPECT_EQ(para.text.color, s.onSurface);

    const auto h1 = sheet.blockStyleForType("header1");
    EXPECT_EQ(h1.text.fontSize, 34);
    EXPECT_EQ(h1.text.fontWeight, 700);
    EXPECT_EQ(h1.text.lineHeight, 1.2);
    EXPECT_EQ(h1.padding.top, 18);
    const auto h6 = sheet.blockStyleForType("header6");
    // With no palette, heading colours follow the same fallbacks as headingColor, so level 6 is
    // the error colour at 90 %.
    EXPECT_EQ(h6.text.color, withOpacity(s.error, 0.9));
    EXPECT_EQ(h6.text.fontWeight, 600);

    const auto code = sheet.blockStyleForType("code");
    EXPECT_EQ(code.text.fontSize, 15);
    EXPECT_EQ(code.text.lineHeight, 1.35);
    EXPECT_EQ(code.text.fontWeight, 400);  // left to the base style
    EXPECT_EQ(code.text.fontFamily, design::kMonospaceFontFamily);
    // The box is optional and paragraphs have none, so it must be checked before it is read.
    ASSERT_TRUE(code.codeBox);
    EXPECT_EQ(code.codeBox->fill, withOpacity(s.surface, 0.5));
    EXPECT_EQ(code.codeBox->border, withOpacity(s.outlineVariant, 0.4));
    EXPECT_EQ(code.codeBox->chrome.chipFill, withOpacity(s.surface, 0.6));
    EXPECT_EQ(code.codeBox->chrome.copyIcon, withOpacity(s.onSurface, 0.7));
    EXPECT_FALSE(para.codeBox);

    const auto task = sheet.blockStyleForType("task");
    EXPECT_EQ(task.padding, (EdgeInsets{24, 0, 0, 0}));
    // One level is 38.4, which is 2.4 times 16. Such a factor has no exact binary form, hence the
    // comparison within rounding.
    EXPECT_DOUBLE_EQ(task.indentPerLevel * 2, 76.8);  // two levels at 16 px
    const auto list = sheet.blockStyleForType("listItem");
    EXPECT_EQ(list.padding, (EdgeInsets{24, 0, 8, 0}));

    const auto quote = sheet.blockStyleForType("blockquote");
    // The 70 % is kept in the colour's alpha, and the inline styler later applies that opacity to
    // coloured text inside the quote.
    EXPECT_EQ(quote.text.color, withOpacity(s.onSurface, 0.7));
    EXPECT_EQ(quote.text.fontSize, 18);
}

TEST(EditorStylesheet, TablesAreUnboundedWithShadedHeaderRow) {
    const EditorStylesheet sheet(keyWith(std::nullopt));
    const auto table = sheet.blockStyleForType("tableBlock");
    // No value means no limit, so a wide table is not squeezed into the 640 that paragraphs get.
    EXPECT_FALSE(table.maxWidth);
    EXPECT_EQ(table.padding.top, 14);
    ASSERT_TRUE(table.table);
    // Shading depends on the row index: row 0 is the header, and the later rows checked here
    // return no colour at all, not a transparent one.
    EXPECT_EQ(table.table->rowBackground(0), withOpacity(scheme().surfaceContainerHighest, 0.72));
    EXPECT_FALSE(table.table->rowBackground(1));
    EXPECT_FALSE(table.table->rowBackground(7));
    EXPECT_EQ(table.table->borderColor, withOpacity(scheme().outlineVariant, 0.7));
    EXPECT_EQ(table.table->headerText.fontWeight, 700);
    EXPECT_EQ(table.table->headerText.fontSize, 15);
    EXPECT_EQ(table.table->cellPadding, (EdgeInsets{12, 12, 10, 10}));
}

TEST(EditorStylesheet, LastBlockTakesBottomInsetKeepingItsOtherSides) {
    const EditorStylesheet sheet(keyWith(std::nullopt));
    const auto h2 = sheet.blockStyleForType("header2", true);
    // The inset of 32 replaces a bottom of 0, and the other sides keep the heading's own values.
    EXPECT_EQ(h2.padding, (EdgeInsets{0, 0, 14, 32}));
    EXPECT_EQ(sheet.blockStyleForType("header2", false).padding.bottom, 0);
}

TEST(EditorStylesheet, BlockTypeNamesOfEveryKind) {
    EXPECT_EQ(blockTypeName(*makeParagraph(AttributedText::fromUtf8("x"))), "paragraph");
    EXPECT_EQ(blockTypeName(*makeParagraph(AttributedText::fromUtf8("x"), "header3")), "header3");
    EXPECT_EQ(blockTypeName(*makeTask(AttributedText::fromUtf8("x"), false)), "task");
    EXPECT_EQ(blockTypeName(*makeListItem(AttributedText::fromUtf8("x"), true)), "listItem");
    Block table;
    // Only the kind is set, so the name of a table block comes from its kind and needs no
    // metadata.
    table.kind = BlockKind::Table;
    EXPECT_EQ(blockTypeName(table), "tableBlock");
    Block untyped;  // a paragraph without "blockType" reads as a plain paragraph
    // An empty object, so reading the name has to cope with the key being absent.
    untyped.metadata = Metadata::object();
    EXPECT_EQ(blockTypeName(untyped), "paragraph");
}

TEST(EditorStylesheet, PaletteColoursHeadingsAndQuotes) {
    design::MarkdownPalette palette;
    // Only level 1 is given: header2 borrows it, and header3 falls back to the scheme.
    palette.headingColors = {{1, 0xFF111111}};
    // A palette quote colour is used at full strength, without the 70 % applied to the scheme's
    // on-surface.
    palette.quoteTextColor = 0xFF222222;
    const EditorStylesheet sheet(keyWith(palette));
    EXPECT_EQ(sheet.blockStyleForType("header2").text.color, 0xFF111111u);
    EXPECT_EQ(sheet.blockStyleForType("header3").text.color, scheme().primary);
    EXPECT_EQ(sheet.blockStyleForType("blockquote").text.color, 0xFF222222u);
}

// The attributions are those lying together on one piece of text; the case states which of them
// sets the colour.
struct InlineCase {
    const char* name;
    std::vector<Attribution> attributions;
    Argb expectedColor;
};

TEST(InlineStyler, PrecedenceWithPalette) {
    design::MarkdownPalette p;
    p.boldColor = 0xFF0000B0;
    p.italicColor = 0xFF0000C0;
    p.linkColor = 0xFF0000D0;
    p.thoughtLinkColor = 0xFF0000E0;
    p.twinEditorHighlight = 0xFF0000F0;
    const EditorStylesheet sheet(keyWith(p));
    const auto block = sheet.blockStyleForType("paragraph");
    // Six hex digits carry no alpha, so the colour is taken as opaque: 0xFFFF0000.
    const Attribution red{Attribution::Kind::Color, "#ff0000"};
    const Attribution web = Attribution::link("https://example.com");
    const Attribution note = Attribution::link("kestrova://thought/42");
    const Attribution highlight = Attribution::twinEditorSessionHighlight();
    // Taken together with the bold twin case below, the order of strength is explicit colour,
    // link, twin highlight, bold, italic, then the block's own colour. A note link counts as a
    // link but has its own colour, which also wins over a web link on the same text.
    const InlineCase cases[] = {
        {"twin highlight", {highlight}, 0xFF0000F0},
        {"colour beats twin highlight", {highlight, red}, 0xFFFF0000},
        {"link beats twin highlight", {highlight, web}, 0xFF0000D0},
        {"bold", {Attribution::bold()}, 0xFF0000B0},
        {"italic", {Attribution::italics()}, 0xFF0000C0},
        {"bold beats italic", {Attribution::bold(), Attribution::italics()}, 0xFF0000B0},
        {"colour beats bold", {Attribution::bold(), red}, 0xFFFF0000},
        {"colour beats link", {web, red}, 0xFFFF0000},
        {"bold link takes link colour", {Attribution::bold(), web}, 0xFF0000D0},
        {"note link", {note}, 0xFF0000E0},
        {"note link with a web link", {web, note}, 0xFF0000E0},
        {"plain keeps the block colour", {}, scheme().onSurface},
        {"underline keeps the block colour", {Attribution::underline()}, scheme().onSurface},
    };
    for (const InlineCase& c : cases)
        EXPECT_EQ(sheet.inlineStyle(c.attributions, block).text.color, c.expectedColor) << c.name;

    // Precedence settles the colour alone. Bold loses that contest here but still sets the weight.
    const auto twin = sheet.inlineStyle({Attribution::bold(), highlight}, block);
    EXPECT_EQ(twin.text.color, 0xFF0000F0u);
    EXPECT_EQ(twin.text.fontWeight, 700);
}

TEST(InlineStyler, SchemeFallbacksWithoutPalette) {
    const EditorStylesheet sheet(keyWith(std::nullopt));
    const auto block = sheet.blockStyleForType("paragraph");
    const auto s = scheme();
    // Without a palette, bold and web links share primary, and italic and note links share
    // secondary.
    EXPECT_EQ(sheet.inlineStyle({Attribution::bold()}, block).text.color, s.primary);
    EXPECT_EQ(sheet.inlineStyle({Attribution::italics()}, block).text.color, s.secondary);
    EXPECT_EQ(sheet.inlineStyle({Attribution::link("https://x.org")}, block).text.color, s.primary);
    // The address is matched without regard to case. A case-sensitive test would treat this as a
    // web link and give primary.
    EXPECT_EQ(sheet.inlineStyle({Attribution::link("KESTROVA://Thought/7")}, block).text.color,
              s.secondary);
    EXPECT_EQ(sheet.inlineStyle({Attribution::twinEditorSessionHighlight()}, block).text.color,
              *s.tertiary);
}

TEST(InlineStyler, OpacityFollowsTheBlockColour) {
    const EditorStylesheet sheet(keyWith(std::nullopt));
    auto quote = sheet.blockStyleForType("blockquote");  // on-surface at 70 %
    const auto s = scheme();
    // The opaque primary takes over the quote's 70 %, so bold text does not stand out at full
    // strength in a faded block.
    EXPECT_EQ(sheet.inlineStyle({Attribution::bold()}, quote).text.color,
              withOpacity(s.primary, 0.7));
    const auto link = sheet.inlineStyle({Attribution::link("https://x.org")}, quote);
    EXPECT_EQ(link.text.color, withOpacity(s.primary, 0.7));
    // The underline repeats the faded text colour, not the full link colour.
    EXPECT_EQ(link.decorationColor, link.text.color);
    EXPECT_TRUE(link.underline);

    // A palette colour that is itself translucent multiplies with the block's opacity.
    design::MarkdownPalette p;
    p.boldColor = withOpacity(0xFF0000B0, 0.5);
    const EditorStylesheet faded(keyWith(p));
    // Fetched again so that the block style comes from the same sheet as the inline style.
    quote = faded.blockStyleForType("blockquote");
    // About 0.7 times 0.5, or 0.35. The factors are read back from real colours because an 8-bit
    // alpha can't hold 0.7 exactly: 0.7 times 255 is 178.5.
    const double expected = design::opacityOf(withOpacity(s.onSurface, 0.7)) *
                            design::opacityOf(withOpacity(0xFF0000B0, 0.5));
    EXPECT_EQ(faded.inlineStyle({Attribution::bold()}, quote).text.color,
              withOpacity(0xFF0000B0, expected));
}

TEST(InlineStyler, PlainMeaningOfEachAttribution) {
    const EditorStylesheet sheet(keyWith(std::nullopt));
    const auto block = sheet.blockStyleForType("paragraph");
    // Eight attributions at once: they set separate properties, so none may undo another. In
    // "#0f0" each digit is doubled and full alpha added, giving 0xFF00FF00, and "large" gives 24
    // on a 16 px block.
    const auto style = sheet.inlineStyle({Attribution::bold(),
                                          Attribution::italics(),
                                          Attribution::underline(),
                                          Attribution::strikethrough(),
                                          {Attribution::Kind::Script, "super"},
                                          {Attribution::Kind::Background, "#0f0"},
                                          {Attribution::Kind::Size, "large"},
                                          {Attribution::Kind::Font, "monospace"}},
                                         block);
    EXPECT_EQ(style.text.fontWeight, 700);
    EXPECT_TRUE(style.text.italic);
    EXPECT_TRUE(style.underline);
    EXPECT_TRUE(style.strikethrough);
    EXPECT_EQ(style.script, ScriptPosition::superscript);
    EXPECT_EQ(style.background, 0xFF00FF00u);
    EXPECT_EQ(style.text.fontSize, 24);
    EXPECT_EQ(style.text.fontFamily, design::kMonospaceFontFamily);

    const auto code = sheet.inlineStyle({Attribution::code()}, block);
    EXPECT_EQ(code.text.fontFamily, design::kMonospaceFontFamily);
    // The colour itself is not fixed here, just that inline code has a background.
    EXPECT_TRUE(code.background);

    // Malformed values change nothing rather than guessing.
    const auto bad = sheet.inlineStyle(
        {{Attribution::Kind::Color, "red"}, {Attribution::Kind::Size, "-3px"}}, block);
    // A colour name is not a hex value and a negative size is unusable, so the block's colour and
    // its size of 16 stay.
    EXPECT_EQ(bad.text.color, scheme().onSurface);
    EXPECT_EQ(bad.text.fontSize, 16);
}

TEST(EditorStylesheet, CodeBlockControlsFollowTheDensity) {
    // Both sheets share one theme and inset and differ in density alone.
    const auto theme = design::buildAppThemeData(AppThemeMode::softDark);
    const EditorStylesheet pointer(
        EditorStylesheetKey::fromTheme(theme, 32, design::AppDensity::pointer));
    const EditorStylesheet touch(
        EditorStylesheetKey::fromTheme(theme, 32, design::AppDensity::touch));
    EXPECT_EQ(pointer.blockStyleForType("code").codeBox->chrome.copyButtonSize, 28);
    EXPECT_EQ(touch.blockStyleForType("code").codeBox->chrome.copyButtonSize, 44);
    EXPECT_EQ(touch.blockStyleForType("code").codeBox->chrome.copyIconSize, 18);
    // Density must take part in key equality. If sheets are shared by key, a touch editor could
    // otherwise receive the 28 px button in place of the 44 px one.
    EXPECT_FALSE(pointer.key() == touch.key());
}

TEST(EditorStylesheet, EveryBuiltInThemeGivesReadableText) {
    for (auto mode : {AppThemeMode::softClassicLight, AppThemeMode::softDark,
                      AppThemeMode::softWhite, AppThemeMode::softClassicDark}) {
        const auto theme = design::buildAppThemeData(mode);
        const EditorStylesheet sheet(EditorStylesheetKey::fromTheme(theme, 32));
        for (const char* type : {"paragraph", "header1", "header6", "code", "blockquote", "task"}) {
            const auto style = sheet.blockStyleForType(type);
            // Stops before the optional colour is dereferenced below.
            ASSERT_TRUE(style.text.color) << type;
            // Alpha above 100 of 255 is roughly 40 % opacity, which leaves room for a quote at 70
            // %, about 178.
            EXPECT_GT(design::alphaOf(*style.text.color), 100) << type;
            EXPECT_NE(*style.text.color, theme.scheme.surface) << type;
        }
        // The paragraph size must follow the theme's bodyLarge role and not a fixed number.
        EXPECT_EQ(sheet.blockStyleForType("paragraph").text.fontSize,
                  theme.text[design::TextRole::bodyLarge]->size);
    }
}

}  // namespace
}  // namespace kestrova::thought_editor
