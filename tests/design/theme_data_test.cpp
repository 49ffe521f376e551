/*
 * Checks how theme data is built, filled in where roles are missing, blended between two themes
 * and written out as a stylesheet. Most tests start from one of two sources: a complete theme made
 * by buildAppThemeData, or a scheme stripped of its optional roles that forces the fallbacks.
 * Expected colours are literals where the design fixes them, and derived with withOpacity or
 * alphaBlend where the rule itself is under test. The blending tests pay special attention to
 * colours that only one side has.
 */
#include <gtest/gtest.h>

#include "design/ink_tokens.h"
#include "design/theme/app_theme_data.h"
#include "design/theme/theme_css.h"

namespace kestrova::design {
namespace {

// The smallest scheme the fallback tests need. Its primary, secondary, surface and on-surface
// colours all differ, so a result shows which role it was taken from. Filling in one of the absent
// roles here would stop the fallback tests from reaching their fallbacks.
ColorScheme bareScheme() {
    ColorScheme s;
    s.brightness = Brightness::dark;
    s.primary = 0xFF112233;
    s.onPrimary = 0xFFFFFFFF;
    s.secondary = 0xFF445566;
    s.surface = 0xFF000000;
    s.onSurface = 0xFFFFFFFF;
    return s;  // no tertiary, no on-surface variant, no surface container low
}

TEST(InkTokens, ConstantSetsHoldTheDesignColours) {
    const InkTokens& d = InkTokens::dark();
    const InkTokens& l = InkTokens::light();
    EXPECT_EQ(d.surface, 0xFF151515u);
    EXPECT_EQ(d.textPrimary, 0xFFECEAE6u);
    EXPECT_EQ(d.hairline, 0x17FFFFFFu);
    EXPECT_EQ(d.accent, 0xFF93ABE0u);
    EXPECT_EQ(l.surface, 0xFFFAFAF8u);
    EXPECT_EQ(l.textPrimary, 0xFF1B1B1Au);
    EXPECT_EQ(l.fieldFill, 0x0E1B1B1Au);
    EXPECT_EQ(l.onAccent, 0xFFFAFAF8u);
}

// Compares whole token sets, so a single differing field in either ink theme fails.
TEST(InkTokens, PaperThemeCarriesExactlyTheLightSet) {
    EXPECT_EQ(buildAppThemeData(AppThemeMode::softWhite).inkTokens(), InkTokens::light());
    EXPECT_EQ(buildAppThemeData(AppThemeMode::softDark).inkTokens(), InkTokens::dark());
}

// Missing surfaces and text colours fall back to their base role, while the strokes and fills are
// the on-surface white at low alpha: 0x1A is 26/255, about 10%. Tertiary text is solid instead:
// the black surface at 46/255 over white text gives about 209 per channel.
TEST(InkTokens, FallbackFromASchemeWithoutOptionalRoles) {
    const InkTokens t = InkTokens::fromColorScheme(bareScheme());
    EXPECT_EQ(t.surfaceSunken, t.surface);
    EXPECT_EQ(t.textSecondary, t.textPrimary);
    EXPECT_EQ(t.hairline, 0x1AFFFFFFu);
    EXPECT_EQ(t.hoverFill, 0x11FFFFFFu);
    EXPECT_EQ(t.fieldFill, 0x0EFFFFFFu);
    EXPECT_EQ(t.textTertiary, alphaBlend(0x2E000000, 0xFFFFFFFF));
    EXPECT_EQ(t.accent, 0xFF112233u);
    // A soft theme has no ink extension, so its tokens come from its scheme.
    const AppThemeData soft = buildAppThemeData(AppThemeMode::softClassicDark);
    EXPECT_FALSE(soft.ink.has_value());
    // The dereference relies on the soft scheme setting this optional role; in the bare scheme
    // above the same token would fall back to surface.
    EXPECT_EQ(soft.inkTokens().surfaceSunken, *soft.scheme.surfaceContainerLow);
}

// Both ends must come back exactly, with no rounding left over. The last check changes the lowest
// bit of one field, to show that equality looks at it.
TEST(InkTokens, LerpEndsAndEqualityPerField) {
    const InkTokens& a = InkTokens::dark();
    const InkTokens& b = InkTokens::light();
    EXPECT_EQ(a.lerp(b, 0.0), a);
    EXPECT_EQ(a.lerp(b, 1.0), b);
    EXPECT_NE(a.lerp(b, 0.5), a);
    InkTokens c = a;
    c.onAccent += 1;
    EXPECT_NE(c, a);
}

// The event colour is the secondary at 0.6 because there is no tertiary to use, and the project
// colour is the secondary at full strength. The task and insight colours are fixed and don't come
// from the scheme.
TEST(SemanticColors, FallbackWithoutTertiaryUsesSecondary) {
    const AppSemanticColors f = AppSemanticColors::fallback(bareScheme());
    EXPECT_EQ(f.noteColor, withOpacity(0xFF112233, 0.6));
    EXPECT_EQ(f.eventColor, withOpacity(0xFF445566, 0.6));
    EXPECT_EQ(f.projectColor, 0xFF445566u);
    EXPECT_EQ(f.taskColor, 0xFFF0D27Au);
    EXPECT_EQ(f.insightColor, 0xFF60A5FAu);
}

// Heading colours and single colours treat a missing side differently. An empty heading map leaves
// the other map untouched at every t, even 1.0, while a single colour fades.
TEST(MarkdownPalette, HeadingMapsAndMissingColoursInterpolate) {
    const MarkdownPalette full = buildAppThemeData(AppThemeMode::softClassicDark).markdown;
    MarkdownPalette empty;
    for (double t : {0.0, 0.3, 1.0}) {
        EXPECT_EQ(full.lerp(empty, t).headingColors, full.headingColors) << t;
    }
    // A link colour the other side lacks fades out.
    EXPECT_EQ(alphaOf(*full.lerp(empty, 1.0).linkColor), 0);
    EXPECT_EQ(*full.lerp(empty, 0.0).linkColor, *full.linkColor);
    EXPECT_FALSE(empty.lerp(empty, 0.5).linkColor.has_value());

    MarkdownPalette other = full;
    // Changes one entry of the map, to show that palettes are compared by the contents of their
    // headings.
    other.headingColors[4] = 0xFF000001;
    EXPECT_NE(other, full);
}

TEST(MarkdownPalette, CopyWithKeepsTheQuoteAndHighlightFields) {
    const MarkdownPalette p = buildAppThemeData(AppThemeMode::softDark).markdown;
    // A field left unset in Changes means keep the old value, so the copy differs from the source
    // only in its bold colour.
    MarkdownPalette::Changes changes;
    changes.boldColor = 0xFF010203;
    const MarkdownPalette q = p.copyWith(changes);
    EXPECT_EQ(q.boldColor, OptColor{0xFF010203});
    EXPECT_EQ(q.quoteBarColor, p.quoteBarColor);
    EXPECT_EQ(q.twinEditorHighlight, p.twinEditorHighlight);
    EXPECT_EQ(q.linkColor, p.linkColor);
}

TEST(MarkdownTextStyler, FallsBackToTheScheme) {
    const ColorScheme s = bareScheme();
    // A null palette is allowed and means that every style comes from the scheme, some at reduced
    // opacity. No heading colours are made up in that case.
    const MarkdownTextStyler st = MarkdownTextStyler::fromContext(s, nullptr);
    EXPECT_EQ(st.bold, s.primary);
    EXPECT_EQ(st.quoteText, withOpacity(s.onSurface, 0.9));
    EXPECT_EQ(st.todoDoneBox, s.secondary);
    EXPECT_EQ(st.syntaxMarker, withOpacity(s.onSurface, 0.4));
    EXPECT_TRUE(st.headingColors.empty());
    // The ink palette has no bold colour: bold falls to its primary accent.
    const MarkdownPalette ink = buildAppThemeData(AppThemeMode::softDark).markdown;
    // The order for bold is the palette's bold colour, then its primary accent, then the scheme's
    // primary. Here the second applies, although the scheme passed in has a primary of its own.
    EXPECT_EQ(MarkdownTextStyler::fromContext(s, &ink).bold, *ink.primaryAccent);
}

// Spot values that tell the four modes apart. The ink themes use the same semantic sets as
// classicLight and classicDark, so a change to those sets reaches them too.
TEST(Themes, ValuesOfTheFourModes) {
    const AppThemeData white = buildAppThemeData(AppThemeMode::softWhite);
    const AppThemeData dark = buildAppThemeData(AppThemeMode::softDark);
    const AppThemeData cl = buildAppThemeData(AppThemeMode::softClassicLight);
    const AppThemeData cd = buildAppThemeData(AppThemeMode::softClassicDark);
    EXPECT_EQ(dark.scheme.surface, 0xFF151515u);
    EXPECT_EQ(white.scheme.surface, 0xFFFAFAF8u);
    EXPECT_EQ(dark.scheme.secondary, 0xFFD1702Cu);
    EXPECT_EQ(white.scheme.tertiary, OptColor{0xFF397D73});
    EXPECT_EQ(dark.scheme.surfaceContainerHighest, 0xFF262626u);
    EXPECT_EQ(dark.scheme.outline, alphaBlend(withOpacity(0xFFECEAE6, 0.28), 0xFF151515));
    EXPECT_EQ(dark.markdown.twinEditorHighlight, OptColor{0xFFDE7FAE});
    EXPECT_FALSE(white.markdown.twinEditorHighlight.has_value());
    EXPECT_EQ(white.semantic, AppSemanticColors::classicLight());
    EXPECT_EQ(dark.semantic, AppSemanticColors::classicDark());
    EXPECT_EQ(cl.scaffold, 0xFFEEEDE9u);
    EXPECT_EQ(cd.scaffold, 0xFF000000u);
    // 0xE6 is 230/255, so this bar is about 90% opaque.
    EXPECT_EQ(cd.appBar.background, 0xE60A0A0Bu);
    EXPECT_EQ(cd.scheme.primary, 0xFF3A6BD6u);
    EXPECT_EQ(cl.markdown.headingColors.at(5), 0xFFE35A0Au);
    // Ink themes: focused fields get an accent border, idle ones none.
    EXPECT_FALSE(dark.input.idleBorder.has_value());
    EXPECT_EQ(dark.input.focusedBorder, 0xFF93ABE0u);
    EXPECT_EQ(dark.input.focusedWidth, 1.5);
    // Segmented buttons of the ink themes: the middle hairline token when selected.
    EXPECT_EQ(dark.segmented->backgroundSelected, InkTokens::dark().hoverFill);
}

// The scale sets size, spacing and line height, but a weight the theme already has wins. That is
// why displayLarge stays at 400 here, while displaySmall in an empty text theme takes 600 from the
// scale.
TEST(Themes, TypeScaleKeepsTheThemesWeight) {
    const AppThemeData cd = buildAppThemeData(AppThemeMode::softClassicDark);
    const TextStyle& title = *cd.text[TextRole::titleLarge];
    EXPECT_EQ(title.weight, 700);
    EXPECT_EQ(title.size, 17);
    EXPECT_EQ(title.letterSpacing, -0.1);
    EXPECT_EQ(title.lineHeight, 1.3);
    EXPECT_EQ(cd.text[TextRole::displayLarge]->weight, 400);
    EXPECT_EQ(cd.text[TextRole::displayLarge]->size, 34);
    EXPECT_EQ(cd.text[TextRole::labelSmall]->weight, 500);
    // A role without a style gets the scale's own weight.
    TextTheme empty;
    EXPECT_EQ(applyAppTypeScale(empty)[TextRole::displaySmall]->weight, 600);
}

// Building must depend on the mode alone. The result also records its mode, so two themes can't be
// equal if their modes differ.
TEST(Themes, BuildingTwiceGivesEqualData) {
    for (auto mode : {AppThemeMode::softWhite, AppThemeMode::softDark,
                      AppThemeMode::softClassicLight, AppThemeMode::softClassicDark}) {
        EXPECT_EQ(buildAppThemeData(mode), buildAppThemeData(mode));
        EXPECT_EQ(buildAppThemeData(mode).mode, mode);
    }
}

TEST(Themes, ColourTransitionEndsAtBothThemes) {
    const AppThemeData a = buildAppThemeData(AppThemeMode::softDark);
    const AppThemeData b = buildAppThemeData(AppThemeMode::softWhite);
    EXPECT_EQ(lerpThemeColors(a, b, 0.0).scheme.surface, a.scheme.surface);
    const AppThemeData end = lerpThemeColors(a, b, 1.0);
    // The parts are compared one by one, since the whole theme doesn't equal b at the end: the
    // markdown palette still holds a transparent highlight where b has none.
    EXPECT_EQ(end.scheme, b.scheme);
    EXPECT_EQ(end.semantic, b.semantic);
    EXPECT_EQ(end.ink, b.ink);
    // A highlight only the old theme had has faded to transparent rather than vanished.
    EXPECT_EQ(end.markdown.twinEditorHighlight, OptColor{0x00DE7FAE});
    const AppThemeData mid = lerpThemeColors(a, b, 0.5);
    EXPECT_NE(mid.scheme.surface, a.scheme.surface);
    EXPECT_NE(mid.scheme.surface, b.scheme.surface);
}

TEST(ThemeCss, NamesTheRolesAndComponentValues) {
    const std::string css = themeCss(buildAppThemeData(AppThemeMode::softDark));
    // The channels are written in decimal: 0x15 is 21, and in the focus border below 0x93ABE0 is
    // 147, 171, 224.
    EXPECT_NE(css.find("@define-color kv_surface rgba(21,21,21,1);"), std::string::npos);
    EXPECT_NE(css.find("font-family: \"Inter\""), std::string::npos);
    EXPECT_NE(css.find("entry:focus { border: 1.5px solid rgba(147,171,224,1); }"),
              std::string::npos);
    // Alpha becomes a fraction with three decimals: 0x80 is 128/255, or 0.502. A full alpha is
    // written as a plain 1.
    EXPECT_EQ(cssColor(0x80FF0000), "rgba(255,0,0,0.502)");
    // Dialog windows are square (no black corners without a compositor); in-window ones round.
    const auto rule = [&css](const std::string& selector) {
        const auto at = css.find("\n" + selector + " {");
        return at == std::string::npos ? std::string() : css.substr(at + 1, css.find('}', at) - at);
    };
    EXPECT_NE(rule("dialog, messagedialog").find("border-radius: 0px"), std::string::npos);
    // A missing rule would give an empty string and pass this check, so the next line is needed to
    // prove that the rule exists and sets a radius.
    EXPECT_EQ(rule(".kv-dialog").find("border-radius: 0px"), std::string::npos);
    EXPECT_NE(rule(".kv-dialog").find("border-radius: "), std::string::npos);
}

// The soft family maps to the two classic modes, and the paper family to softWhite and softDark,
// so the word soft in a mode's name doesn't tell its family. The text forms carry the type name
// before the value.
TEST(ThemeModes, FamiliesAndTextForms) {
    EXPECT_EQ(themeModeForFamily(BaseThemeFamily::soft, Brightness::light),
              AppThemeMode::softClassicLight);
    EXPECT_EQ(themeModeForFamily(BaseThemeFamily::soft, Brightness::dark),
              AppThemeMode::softClassicDark);
    EXPECT_EQ(themeModeForFamily(BaseThemeFamily::paper, Brightness::light),
              AppThemeMode::softWhite);
    EXPECT_EQ(themeModeForFamily(BaseThemeFamily::paper, Brightness::dark), AppThemeMode::softDark);
    EXPECT_EQ(toString(AppThemeMode::softDark), "AppThemeMode.softDark");
    EXPECT_EQ(toString(BaseThemeFamily::soft), "BaseThemeFamily.soft");
    EXPECT_EQ(toString(ProAppearance::dark), "ProAppearance.dark");
}

}  // namespace
}  // namespace kestrova::design
