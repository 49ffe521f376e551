// The "Night" and "Paper" themes hold their design values: every colour a screen reads from the
// ink themes, in both themes, as literal design values rather than as the tokens they come from,
// so a value that drifts (or a role left to a fallback) shows here by name.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "design/theme/app_theme_data.h"
#include "design/theme/theme_css.h"

namespace kestrova::design {
namespace {

// One row of the expected values: a name for the failure message, a reader that fetches the colour
// from a built theme, and the literal it must give in each of the two themes. Both literals are
// optional, so a row can also demand that a theme leaves a colour unset. The same reader serves
// both themes, which keeps a row from comparing different fields by mistake.
struct ThemeValue {
    std::string name;
    // Returns an optional colour even when the field read is a plain one: std::function converts
    // the lambda's result. That lets required roles and optional ones share one table and one
    // comparison.
    std::function<OptColor(const AppThemeData&)> read;
    // std::nullopt here means the theme must have no value at all, which is not the same as a
    // transparent colour.
    OptColor dark;   // "Night"
    OptColor light;  // "Paper"
};

// The translucent strokes of the ink themes, composited over the page as the themes do.
Argb over(Argb colour, double opacity, Argb page) {
    // The opacity is applied first and the result is then blended onto the opaque page, so the
    // expected value is a solid colour. For the Night outline, red is 0xEC (236) at 0.28 over 0x15
    // (21): 21 + 0.28 * 215, or about 81. Passing the translucent stroke itself would not match a
    // role that the theme stores already blended.
    return alphaBlend(withOpacity(colour, opacity), page);
}

// The table both themes are checked against. Some roles look alike on screen but are held in
// different forms: divider, card.border and popupMenu.border keep the translucent hairline
// (0x17FFFFFF in Night), while outlineVariant holds that same hairline already blended over the
// page, red 21 + 23/255 * 234, or about 42. A row must state the form the theme stores. When a
// design value changes on purpose, change the literal here as well; taking it from the tokens
// would make the check follow any drift.
const std::vector<ThemeValue>& inkThemeValues() {
    using D = const AppThemeData&;
    // Built on the first call and kept for the whole run, so the returned reference stays valid.
    // The readers take no captures and assume a complete ink theme: those for checkbox, segmented,
    // popupMenu, bottomSheet, dialog and the text roles dereference their part without a check,
    // and headingColors.at() throws when a heading level is absent. A theme that leaves out one of
    // these parts therefore can't be run through this table. twinEditorHighlight is the one row
    // set in Night and unset in Paper.
    static const std::vector<ThemeValue> values = {
        // The colour scheme.
        {"primary", [](D t) { return t.scheme.primary; }, 0xFF93ABE0, 0xFF3557A0},
        {"onPrimary", [](D t) { return t.scheme.onPrimary; }, 0xFF151515, 0xFFFAFAF8},
        {"secondary", [](D t) { return t.scheme.secondary; }, 0xFFD1702C, 0xFFE35A0A},
        {"onSecondary", [](D t) { return t.scheme.onSecondary; }, 0xFF151515, 0xFFFFFFFF},
        {"tertiary", [](D t) { return t.scheme.tertiary; }, 0xFF3E9C86, 0xFF397D73},
        {"onTertiary", [](D t) { return t.scheme.onTertiary; }, 0xFF151515, 0xFFFFFFFF},
        {"surface", [](D t) { return t.scheme.surface; }, 0xFF151515, 0xFFFAFAF8},
        {"surfaceDim", [](D t) { return t.scheme.surfaceDim; }, 0xFF0E0E0E, 0xFFEDECE8},
        {"surfaceBright", [](D t) { return t.scheme.surfaceBright; }, 0xFF1D1D1D, 0xFFFFFFFF},
        {"surfaceContainerLowest", [](D t) { return t.scheme.surfaceContainerLowest; }, 0xFF0E0E0E,
         0xFFFFFFFF},
        {"surfaceContainerLow", [](D t) { return t.scheme.surfaceContainerLow; }, 0xFF121212,
         0xFFF5F4F1},
        {"surfaceContainer", [](D t) { return t.scheme.surfaceContainer; }, 0xFF1A1A1A, 0xFFF2F1ED},
        {"surfaceContainerHigh", [](D t) { return t.scheme.surfaceContainerHigh; }, 0xFF202020,
         0xFFECEBE6},
        {"surfaceContainerHighest", [](D t) { return t.scheme.surfaceContainerHighest; },
         0xFF262626, 0xFFE6E5E0},
        {"onSurface", [](D t) { return t.scheme.onSurface; }, 0xFFECEAE6, 0xFF1B1B1A},
        {"onSurfaceVariant", [](D t) { return t.scheme.onSurfaceVariant; }, 0xFFB3B0A9, 0xFF55534E},
        {"outline", [](D t) { return t.scheme.outline; }, over(0xFFECEAE6, 0.28, 0xFF151515),
         over(0xFF1B1B1A, 0.28, 0xFFFAFAF8)},
        {"outlineVariant", [](D t) { return t.scheme.outlineVariant; },
         alphaBlend(0x17FFFFFF, 0xFF151515), alphaBlend(0x1A1B1B1A, 0xFFFAFAF8)},
        // Theme-wide colours.
        {"scaffold", [](D t) { return t.scaffold; }, 0xFF151515, 0xFFFAFAF8},
        {"canvas", [](D t) { return t.canvas; }, 0xFF151515, 0xFFFAFAF8},
        {"divider", [](D t) { return t.divider; }, 0x17FFFFFF, 0x1A1B1B1A},
        {"icon", [](D t) { return t.icon; }, 0xFFB3B0A9, 0xFF55534E},
        // Component themes.
        {"appBar.background", [](D t) { return t.appBar.background; },
         withOpacity(0xFF151515, 0.94), withOpacity(0xFFFAFAF8, 0.94)},
        {"appBar.icons", [](D t) { return t.appBar.icons; }, 0xFFB3B0A9, 0xFF55534E},
        {"appBar.title", [](D t) { return t.appBar.title; }, 0xFFECEAE6, 0xFF1B1B1A},
        {"card.color", [](D t) { return t.card.color; }, 0xFF151515, 0xFFFAFAF8},
        {"card.border", [](D t) { return t.card.border; }, 0x17FFFFFF, 0x1A1B1B1A},
        {"elevatedButton.background", [](D t) { return t.elevatedButton.background; }, 0xFFECEAE6,
         0xFF1B1B1A},
        {"elevatedButton.foreground", [](D t) { return t.elevatedButton.foreground; }, 0xFF151515,
         0xFFFAFAF8},
        {"filledButton.background", [](D t) { return t.filledButton.background; }, 0xFFECEAE6,
         0xFF1B1B1A},
        {"textButton.foreground", [](D t) { return t.textButton.foreground; }, 0xFF93ABE0,
         0xFF3557A0},
        {"outlinedButton.foreground", [](D t) { return t.outlinedButton.foreground; }, 0xFFECEAE6,
         0xFF1B1B1A},
        {"outlinedButton.border", [](D t) { return t.outlinedButton.border; },
         over(0xFFECEAE6, 0.18, 0xFF151515), over(0xFF1B1B1A, 0.18, 0xFFFAFAF8)},
        {"fab.background", [](D t) { return t.fab.background; }, 0xFFECEAE6, 0xFF1B1B1A},
        {"input.fill", [](D t) { return t.input.fill; }, 0x0FFFFFFF, 0x0E1B1B1A},
        {"input.label", [](D t) { return t.input.label; }, 0xFFB3B0A9, 0xFF55534E},
        {"input.hint", [](D t) { return t.input.hint; }, 0xFF8E8B85, 0xFF6F6C66},
        {"input.idleBorder", [](D t) { return t.input.idleBorder; }, std::nullopt, std::nullopt},
        {"input.focusedBorder", [](D t) { return t.input.focusedBorder; }, 0xFF93ABE0, 0xFF3557A0},
        {"listTile.icon", [](D t) { return t.listTile.icon; }, 0xFFB3B0A9, 0xFF55534E},
        {"listTile.text", [](D t) { return t.listTile.text; }, 0xFFECEAE6, 0xFF1B1B1A},
        {"checkbox.fillSelected", [](D t) { return t.checkbox->fillSelected; }, 0xFFECEAE6,
         0xFF1B1B1A},
        {"checkbox.check", [](D t) { return t.checkbox->check; }, 0xFF151515, 0xFFFAFAF8},
        {"checkbox.border", [](D t) { return t.checkbox->border; }, 0xFF8E8B85, 0xFF6F6C66},
        {"segmented.backgroundSelected", [](D t) { return t.segmented->backgroundSelected; },
         0x13FFFFFF, 0x111B1B1A},
        {"segmented.foregroundSelected", [](D t) { return t.segmented->foregroundSelected; },
         0xFFECEAE6, 0xFF1B1B1A},
        {"segmented.foreground", [](D t) { return t.segmented->foreground; }, 0xFFB3B0A9,
         0xFF55534E},
        {"popupMenu.background", [](D t) { return t.popupMenu->background; }, 0xFF1D1D1D,
         0xFFFFFFFF},
        {"popupMenu.border", [](D t) { return t.popupMenu->border; }, 0x17FFFFFF, 0x1A1B1B1A},
        {"bottomSheet.background", [](D t) { return t.bottomSheet->background; }, 0xFF1D1D1D,
         0xFFFFFFFF},
        {"sheetDragHandle", [](D t) { return t.sheetDragHandle; }, withOpacity(0xFF8E8B85, 0.5),
         withOpacity(0xFF6F6C66, 0.5)},
        {"dialog.background", [](D t) { return t.dialog->background; }, 0xFF1D1D1D, 0xFFFFFFFF},
        {"dialog.text", [](D t) { return t.dialog->text; }, 0xFFECEAE6, 0xFF1B1B1A},
        {"dialog.secondaryText", [](D t) { return t.dialog->secondaryText; }, 0xFFB3B0A9,
         0xFF55534E},
        // The text theme's colours.
        {"bodyLarge", [](D t) { return t.text[TextRole::bodyLarge]->color; }, 0xFFECEAE6,
         0xFF1B1B1A},
        {"bodySmall", [](D t) { return t.text[TextRole::bodySmall]->color; }, 0xFFB3B0A9,
         0xFF55534E},
        {"titleSmall", [](D t) { return t.text[TextRole::titleSmall]->color; }, 0xFFB3B0A9,
         0xFF55534E},
        // The markdown palette, in the order of its fields.
        {"markdown.quoteBarColor", [](D t) { return t.markdown.quoteBarColor; },
         withOpacity(0xFF8E8B85, 0.55), withOpacity(0xFF6F6C66, 0.55)},
        {"markdown.quoteTextColor", [](D t) { return t.markdown.quoteTextColor; }, 0xFFB3B0A9,
         0xFF55534E},
        {"markdown.linkColor", [](D t) { return t.markdown.linkColor; }, 0xFF93ABE0, 0xFF3557A0},
        {"markdown.thoughtLinkColor", [](D t) { return t.markdown.thoughtLinkColor; }, 0xFF93ABE0,
         0xFF3557A0},
        {"markdown.markerColor", [](D t) { return t.markdown.markerColor; }, 0xFF8E8B85,
         0xFF6F6C66},
        {"markdown.heading1", [](D t) { return t.markdown.headingColors.at(1); }, 0xFFECEAE6,
         0xFF1B1B1A},
        {"markdown.heading3", [](D t) { return t.markdown.headingColors.at(3); }, 0xFFECEAE6,
         0xFF1B1B1A},
        {"markdown.heading4", [](D t) { return t.markdown.headingColors.at(4); }, 0xFFB3B0A9,
         0xFF55534E},
        {"markdown.heading5", [](D t) { return t.markdown.headingColors.at(5); }, 0xFFB3B0A9,
         0xFF55534E},
        {"markdown.heading6", [](D t) { return t.markdown.headingColors.at(6); }, 0xFF8E8B85,
         0xFF6F6C66},
        {"markdown.baseColor", [](D t) { return t.markdown.baseColor; }, 0xFFECEAE6, 0xFF1B1B1A},
        {"markdown.primaryAccent", [](D t) { return t.markdown.primaryAccent; }, 0xFF93ABE0,
         0xFF3557A0},
        {"markdown.secondaryAccent", [](D t) { return t.markdown.secondaryAccent; }, 0xFFD1702C,
         0xFFE35A0A},
        {"markdown.tertiaryAccent", [](D t) { return t.markdown.tertiaryAccent; }, 0xFF3E9C86,
         0xFF397D73},
        {"markdown.boldColor", [](D t) { return t.markdown.boldColor; }, std::nullopt,
         std::nullopt},
        {"markdown.italicColor", [](D t) { return t.markdown.italicColor; }, std::nullopt,
         std::nullopt},
        {"markdown.todoCheckedColor", [](D t) { return t.markdown.todoCheckedColor; }, 0xFFECEAE6,
         0xFF1B1B1A},
        {"markdown.todoUncheckedColor", [](D t) { return t.markdown.todoUncheckedColor; },
         0xFF8E8B85, 0xFF6F6C66},
        {"markdown.todoStrikeColor", [](D t) { return t.markdown.todoStrikeColor; }, 0xFF8E8B85,
         0xFF6F6C66},
        {"markdown.twinEditorHighlight", [](D t) { return t.markdown.twinEditorHighlight; },
         0xFFDE7FAE, std::nullopt},
        {"markdown.customBackgroundColor", [](D t) { return t.markdown.customBackgroundColor; },
         std::nullopt, std::nullopt},
        {"markdown.editorSurfaceColor", [](D t) { return t.markdown.editorSurfaceColor; },
         0xFF151515, 0xFFFAFAF8},
        {"markdown.newThoughtOutlineColor", [](D t) { return t.markdown.newThoughtOutlineColor; },
         0x17FFFFFF, 0x1A1B1B1A},
        // The semantic colours, first and last.
        {"semantic.noteColor", [](D t) { return t.semantic.noteColor; }, 0xFF6FA6DE, 0xFF6398D7},
        {"semantic.insightColor", [](D t) { return t.semantic.insightColor; }, 0xFF4FD1D9,
         0xFFC13A5C},
    };
    return values;
}

// Walks the table once and checks both themes for each row. EXPECT is used rather than ASSERT, so
// one run lists every drifted colour with its theme and name instead of stopping at the first.
TEST(InkThemeValues, NightAndPaperHoldEveryDesignValue) {
    // The enum names differ from the names in the messages: softDark is "Night" and softWhite is
    // "Paper". Swapping these two would fail nearly every row.
    const AppThemeData night = buildAppThemeData(AppThemeMode::softDark);
    const AppThemeData paper = buildAppThemeData(AppThemeMode::softWhite);
    for (const ThemeValue& v : inkThemeValues()) {
        // This compares optionals: two unset values are equal, and an unset value never equals a
        // set one, even a fully transparent one. A Paper twinEditorHighlight of 0x00DE7FAE would
        // fail, since the row asks for no value.
        EXPECT_EQ(v.read(night), v.dark) << "Night " << v.name;
        EXPECT_EQ(v.read(paper), v.light) << "Paper " << v.name;
    }
}

// The sizes are one set shared by both ink themes, so a single list of literals runs against each.
// A size changed in only one of the two builders fails here for that theme alone.
TEST(InkThemeValues, SizesOfTheComponents) {
    // The list holds its own copies of both themes for as long as the loop runs, so the reference
    // is valid throughout the body.
    for (const AppThemeData& t : {buildInkDarkTheme(), buildInkLightTheme()}) {
        EXPECT_EQ(t.appBar.titleSize, 20);
        EXPECT_EQ(t.appBar.titleWeight, 600);
        EXPECT_EQ(t.card.radius, 12);
        EXPECT_EQ(t.elevatedButton.radius, 10);
        EXPECT_EQ(t.elevatedButton.paddingH, 20);
        EXPECT_EQ(t.elevatedButton.paddingV, 12);
        EXPECT_EQ(t.outlinedButton.borderWidth, 1);
        EXPECT_EQ(t.fab.radius, 14);
        EXPECT_EQ(t.input.radius, 10);
        // Compared exactly, with no tolerance. That holds because 1.5 has an exact binary form; a
        // width such as 1.2 would also need the same floating-point type on both sides.
        EXPECT_EQ(t.input.focusedWidth, 1.5);
        EXPECT_EQ(t.listTile.radius, 10);
        // The checkbox, popup menu, bottom sheet, dialog and title style are dereferenced
        // unchecked from here on, so both builders must fill them in.
        EXPECT_EQ(t.checkbox->borderWidth, 1.5);
        EXPECT_EQ(t.popupMenu->radius, 10);
        EXPECT_EQ(t.bottomSheet->radius, 16);
        EXPECT_EQ(t.dialog->radius, 16);
        EXPECT_EQ(t.text[TextRole::titleLarge]->weight, 700);
    }
}

// A field with an error keeps its error colour while it has the keyboard, at the focused width.
TEST(InkThemeValues, AFocusedFieldInErrorKeepsTheErrorColourAtTheFocusedWidth) {
    // Run for both themes because the error colour comes from each theme's own scheme, and the
    // stylesheet must carry the matching one.
    for (const AppThemeData& t : {buildInkDarkTheme(), buildInkLightTheme()}) {
        const std::string css = themeCss(t);
        // The searched text stops right after the colour, so the rule may go on with further
        // declarations. Selector, spacing and width must match to the character, and cssColor is
        // used so that the colour is spelled as a stylesheet colour.
        EXPECT_NE(css.find("entry.error { border: 1.2px solid " + cssColor(t.scheme.error)),
                  std::string::npos);
        // The combined selector matters. entry.error and entry:focus are equally specific, so
        // without this rule whichever came later would decide the border of a focused field in
        // error. entry.error:focus outranks both: the width grows from 1.2px to 1.5px and the
        // colour stays.
        EXPECT_NE(css.find("entry.error:focus { border: 1.5px solid " + cssColor(t.scheme.error)),
                  std::string::npos);
    }
}

// Segmented buttons are a pill: a group of them rounds its two outer ends, and segments meet
// square inside it, one border between two.
TEST(InkThemeValues, SegmentedButtonsArePills) {
    // One theme is enough here, since the test looks at shape and not at colour.
    const std::string css = themeCss(buildInkDarkTheme());
    // Cuts one rule out of the stylesheet, so that a declaration found later is known to belong to
    // that selector and not to some other rule. A selector that isn't there gives an empty string,
    // in which every search fails, so the EXPECT_NE checks below also catch a missing rule.
    const auto rule = [&css](const std::string& selector) {
        // The leading newline ties the match to the start of a line; otherwise the selector could
        // match the tail of a longer one. Only the first such rule is found.
        const auto at = css.find("\n" + selector + " {");
        // at + 1 skips that newline, and the length makes the closing brace the last character
        // taken. With the newline at 10 and the brace at 50, it takes 40 characters, 11 to 50.
        return at == std::string::npos ? std::string() : css.substr(at + 1, css.find('}', at) - at);
    };
    // 999px is far more than half a button's height, and a radius that doesn't fit is scaled down,
    // so the ends come out as half circles whatever the height.
    EXPECT_NE(rule(".kv-segmented button").find("border-radius: 999px;"), std::string::npos);
    // Every segment but the first gets square left corners and gives up its left border, leaving
    // the right border of its neighbour as the single line between them.
    const std::string inner = rule(".kv-segmented.linked > button:not(:first-child)");
    EXPECT_NE(inner.find("border-top-left-radius: 0;"), std::string::npos) << css;
    EXPECT_NE(inner.find("border-bottom-left-radius: 0;"), std::string::npos);
    EXPECT_NE(inner.find("border-left-width: 0;"), std::string::npos);
    // The mirror rule squares the right corners of every segment but the last. In a group of three
    // the middle one matches both rules and is square all round; a lone segment matches neither
    // and stays a full pill.
    const std::string first = rule(".kv-segmented.linked > button:not(:last-child)");
    EXPECT_NE(first.find("border-top-right-radius: 0;"), std::string::npos);
    EXPECT_NE(first.find("border-bottom-right-radius: 0;"), std::string::npos);
}

}  // namespace
}  // namespace kestrova::design
