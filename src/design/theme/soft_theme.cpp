// The soft family: a warm white page with a clear blue, and a black page with calm accents.
#include "design/theme/app_theme_data.h"
#include "design/theme/material_roles.h"

namespace kestrova::design {

namespace {

// Expects a text theme already filled by standardTextTheme, since the entries are dereferenced
// directly. Sizes are left alone; apart from colours, only the weight of titleLarge changes.
void setSoftText(TextTheme& t, Argb strong, Argb small, Argb titleSmall) {
    t[TextRole::titleLarge]->color = strong;
    t[TextRole::titleLarge]->weight = 700;
    t[TextRole::titleMedium]->color = strong;
    t[TextRole::titleSmall]->color = titleSmall;
    t[TextRole::bodyLarge]->color = strong;
    t[TextRole::bodyMedium]->color = strong;
    t[TextRole::bodySmall]->color = small;
}

}  // namespace

// Sets no segmented, popup menu, sheet, dialog or drag handle values, which leaves them to be
// derived from the scheme. It also sets no ink tokens, so inkTokens() works them out from the
// scheme.
AppThemeData buildSoftClassicLightTheme() {
    AppThemeData d;
    d.mode = AppThemeMode::softClassicLight;
    ColorScheme& s = d.scheme;
    // Must stay ahead of the role assignments, because it overwrites the whole scheme. Here every
    // surface role is then replaced, so the seed's part is the container, error and inverse
    // colours.
    s = material::seededScheme(material::kClassicLight, Brightness::light);
    // The same blue is written out again further down, for the elevated button, the input focus
    // line, list icons and links. Changing it here alone reaches only the parts that read
    // s.primary.
    s.primary = s.surfaceTint = 0xFF1A48CE;
    s.secondary = 0xFFE35A0A;
    s.tertiary = 0xFF397D73;
    s.surface = 0xFFFCFCFA;
    s.surfaceContainerHighest = 0xFFE4E3DE;
    s.background = 0xFFEEEDE9;
    s.surfaceDim = 0xFFEEEDE9;
    s.surfaceBright = 0xFFFCFCFA;
    s.surfaceContainerLowest = 0xFFFCFCFA;
    s.surfaceContainerLow = 0xFFF5F4F0;
    s.surfaceContainer = 0xFFE9E8E3;
    s.surfaceContainerHigh = 0xFFDFE2DD;
    s.onPrimary = s.onSecondary = s.onTertiary = kWhite;
    s.onSurface = 0xFF101828;
    s.onSurfaceVariant = 0xFF475467;
    s.outline = 0xFF95968E;
    s.outlineVariant = 0xFFD9D9D2;

    d.scaffold = 0xFFEEEDE9;
    d.canvas = 0xFFEEEDE9;
    d.divider = 0xFF95968E;
    d.icon = 0xFF667085;
    // Reads onSurface, so it has to follow the scheme assignments; setSoftText then overrides
    // single roles.
    d.text = standardTextTheme(s.onSurface);
    setSoftText(d.text, 0xFF101828, 0xFF475467, 0xFF344054);

    d.appBar = {withOpacity(0xFFFCFCFA, 0.94), 0xFF475467, 0xFF101828, 20, 600};
    // By position: fill, shadow, elevation, radius, border. The fill is slightly see-through, so
    // the page colour behind affects how a card looks.
    d.card = {withOpacity(0xFFFCFCFA, 0.96), withOpacity(0xFF0F172A, 0.08), 1, 16, 0xFFD9D9D2};
    d.elevatedButton = {withOpacity(0xFF1A48CE, 0.96), kWhite, std::nullopt, 1, 12, 20, 12};
    // Filled, text and outlined buttons read the scheme and share radius 20, while the elevated
    // button above uses literals and radius 12.
    d.filledButton = {s.primary, s.onPrimary, std::nullopt, 1, 20, 0, 0};
    d.textButton = {std::nullopt, s.primary, std::nullopt, 1, 20, 0, 0};
    d.outlinedButton = {std::nullopt, s.primary, s.outline, 1, 20, 0, 0};
    d.fab = {0xFF1A48CE, kWhite, std::nullopt, 1, 14, 0, 0};
    d.input = {withOpacity(0xFFFCFCFA, 0.88), 0xFF475467, 0xFF667085, 12, 0xFF95968E,
               withOpacity(0xFF1A48CE, 0.9),  1.5};
    d.listTile = {12, 0xFF1A48CE, 0xFF101828, withOpacity(0xFFE4E3DE, 0.92)};
    d.checkbox = CheckboxStyle{0xFF397D73, kWhite, 0xFF397D73, 1.5};

    MarkdownPalette& m = d.markdown;
    m.quoteBarColor = 0xFF617FD7;
    m.quoteTextColor = 0xFF1F2937;
    m.linkColor = 0xFF1A48CE;
    m.thoughtLinkColor = 0xFF7C3AED;
    m.markerColor = 0xFF8691A4;
    // Levels 3 to 5 repeat the primary, tertiary and secondary accents set below, so the accents
    // and these entries should change together.
    m.headingColors = {{1, 0xFF101828}, {2, 0xFF101828}, {3, 0xFF1A48CE},
                       {4, 0xFF397D73}, {5, 0xFFE35A0A}, {6, 0xFF475467}};
    m.baseColor = 0xFF101828;
    m.primaryAccent = 0xFF1A48CE;
    m.secondaryAccent = 0xFFE35A0A;
    m.tertiaryAccent = 0xFF397D73;
    // Done and open boxes share one colour, so the check mark rather than the colour tells them
    // apart.
    m.todoCheckedColor = 0xFF397D73;
    m.todoUncheckedColor = 0xFF397D73;
    m.todoStrikeColor = 0xFF5B667A;
    m.editorSurfaceColor = 0xFFFCFCFA;
    m.newThoughtOutlineColor = 0xFF1A48CE;
    d.semantic = AppSemanticColors::classicLight();
    return d;
}

// Unlike the light variant, it sets segmented, menu, sheet and dialog styles but leaves the canvas
// and checkbox missing. It has no ink tokens either.
AppThemeData buildSoftClassicDarkTheme() {
    AppThemeData d;
    d.mode = AppThemeMode::softClassicDark;
    ColorScheme& s = d.scheme;
    // Dim, bright and the container surfaces other than the highest are not set below, so they
    // keep the seed's values, such as 0xFF1A1B21 for surfaceContainerLow.
    s = material::seededScheme(material::kClassicDark, Brightness::dark);
    s.primary = s.surfaceTint = 0xFF3A6BD6;
    s.secondary = 0xFFD1702C;
    s.tertiary = 0xFF3E9C86;
    s.surface = 0xFF0A0A0B;
    s.surfaceContainerHighest = 0xFF121214;
    s.background = 0xFF000000;
    s.onPrimary = kWhite;
    s.onSecondary = 0xFF1A0D04;
    s.onTertiary = 0xFF021812;
    s.onSurface = 0xFFE2E8F0;
    s.onSurfaceVariant = 0xFF94A3B8;
    s.outline = 0xFF262629;
    s.outlineVariant = 0xFF3A3A40;

    d.scaffold = kBlack;
    d.divider = 0xFF262629;
    d.icon = 0xFF94A3B8;
    d.text = standardTextTheme(s.onSurface);
    setSoftText(d.text, 0xFFE2E8F0, 0xFF94A3B8, 0xFFCBD5E1);

    d.appBar = {withOpacity(0xFF0A0A0B, 0.9), 0xFF94A3B8, 0xFFE2E8F0, 20, 600};
    d.card = {withOpacity(0xFF0A0A0B, 0.92), withOpacity(kBlack, 0.35), 1, 16,
              withOpacity(0xFF262629, 0.8)};
    d.elevatedButton = {withOpacity(0xFF3A6BD6, 0.96), kWhite, std::nullopt, 1, 12, 20, 12};
    d.filledButton = {s.primary, s.onPrimary, std::nullopt, 1, 20, 0, 0};
    // Text and outlined buttons use a lighter blue than the scheme's primary, which here serves as
    // a fill under white text.
    d.textButton = {std::nullopt, 0xFF8CC2F5, std::nullopt, 1, 20, 0, 0};
    d.outlinedButton = {std::nullopt, 0xFF8CC2F5, withOpacity(0xFF8CC2F5, 0.38), 1.2, 20, 0, 0};
    d.fab = {0xFF3A6BD6, kWhite, std::nullopt, 1, 14, 0, 0};
    d.input = {withOpacity(0xFF121214, 0.78), 0xFF94A3B8, 0xFF94A3B8, 12, 0xFF262629,
               withOpacity(0xFF8CC2F5, 0.88), 1.5};
    d.listTile = {12, 0xFF8CC2F5, 0xFFE2E8F0, withOpacity(0xFF0A0A0B, 0.84)};
    d.segmented = SegmentedStyle{0xFF121214,
                                 0xFF0A0A0B,
                                 0xFFE2E8F0,
                                 0xFF94A3B8,
                                 withOpacity(0xFF3A3A40, 0.9),
                                 withOpacity(0xFF262629, 0.9)};
    d.popupMenu =
        SurfaceStyle{0xFF121214, 12, withOpacity(0xFF262629, 0.9), 0xFFE2E8F0, 0xFF94A3B8};
    d.bottomSheet = SurfaceStyle{0xFF121214, 16, std::nullopt, 0xFFE2E8F0, 0xFF94A3B8};
    d.sheetDragHandle = 0xFF3A3A40;
    d.dialog = SurfaceStyle{0xFF121214, 16, std::nullopt, 0xFFE2E8F0, 0xFF94A3B8};

    MarkdownPalette& m = d.markdown;
    m.quoteBarColor = 0xFF5E8FC4;
    m.quoteTextColor = 0xFFCBD5E1;
    m.linkColor = 0xFF8CC2F5;
    m.thoughtLinkColor = 0xFFB294E8;
    m.markerColor = 0xFF7286A0;
    m.headingColors = {{1, 0xFFE2E8F0}, {2, 0xFFE2E8F0}, {3, 0xFF7FAEE0},
                       {4, 0xFF56A38F}, {5, 0xFFD08585}, {6, 0xFFB98FCB}};
    m.baseColor = 0xFFE2E8F0;
    m.primaryAccent = 0xFF8CC2F5;
    m.secondaryAccent = 0xFFE0954E;
    m.tertiaryAccent = 0xFF3E9C86;
    // Set explicitly because bold would otherwise take the primary accent, the same colour as
    // links.
    m.boldColor = 0xFF6E9BE0;
    m.todoCheckedColor = 0xFF8CC2F5;
    m.todoUncheckedColor = 0xFF64748B;
    m.todoStrikeColor = 0xFF94A3B8;
    m.twinEditorHighlight = 0xFFDE7FAE;
    d.semantic = AppSemanticColors::classicDark();
    return d;
}

// The builders return unscaled text, so code that calls one directly skips the type scale. A new
// mode needs a case here; without one the result would be a default theme with only the scale
// applied.
AppThemeData buildAppThemeData(AppThemeMode mode) {
    AppThemeData d;
    switch (mode) {
        case AppThemeMode::softWhite:
            d = buildInkLightTheme();
            break;
        case AppThemeMode::softDark:
            d = buildInkDarkTheme();
            break;
        case AppThemeMode::softClassicLight:
            d = buildSoftClassicLightTheme();
            break;
        case AppThemeMode::softClassicDark:
            d = buildSoftClassicDarkTheme();
            break;
    }
    // Runs last, on the text theme whose colours and weights the builder has already set.
    d.text = applyAppTypeScale(d.text);
    return d;
}

AppThemeData lerpThemeColors(const AppThemeData& a, const AppThemeData& b, double t) {
    // Starting from the target means that whatever is not mixed below switches at once. Mode,
    // brightness, canvas, text theme and component styles are already b's at t = 0, so isDark()
    // changes at the first step, not midway.
    AppThemeData d = b;
    ColorScheme& s = d.scheme;
    const ColorScheme& x = a.scheme;
    const ColorScheme& y = b.scheme;
    auto mix = [t](Argb p, Argb q) { return lerpColor(p, q, t); };
    // For roles a scheme may lack, such as tertiary; the plain mix needs a colour on both sides.
    auto mixOpt = [t](const OptColor& p, const OptColor& q) { return lerpColor(p, q, t); };
    s.primary = mix(x.primary, y.primary);
    s.onPrimary = mix(x.onPrimary, y.onPrimary);
    s.secondary = mix(x.secondary, y.secondary);
    s.onSecondary = mix(x.onSecondary, y.onSecondary);
    s.tertiary = mixOpt(x.tertiary, y.tertiary);
    s.error = mix(x.error, y.error);
    s.surface = mix(x.surface, y.surface);
    s.onSurface = mix(x.onSurface, y.onSurface);
    s.onSurfaceVariant = mixOpt(x.onSurfaceVariant, y.onSurfaceVariant);
    s.surfaceContainerLow = mixOpt(x.surfaceContainerLow, y.surfaceContainerLow);
    s.surfaceContainer = mix(x.surfaceContainer, y.surfaceContainer);
    s.surfaceContainerHigh = mix(x.surfaceContainerHigh, y.surfaceContainerHigh);
    s.surfaceContainerHighest = mix(x.surfaceContainerHighest, y.surfaceContainerHighest);
    s.outline = mix(x.outline, y.outline);
    s.outlineVariant = mix(x.outlineVariant, y.outlineVariant);
    d.scaffold = mix(a.scaffold, b.scaffold);
    d.divider = mix(a.divider, b.divider);
    d.icon = mix(a.icon, b.icon);
    d.markdown = a.markdown.lerp(b.markdown, t);
    d.semantic = a.semantic.lerp(b.semantic, t);
    // When only one side has tokens, the copy of b decides. Going from an ink theme to a soft one
    // leaves ink empty, so inkTokens() derives it from the blended scheme; going the other way
    // uses b's tokens in full from the start.
    if (a.ink && b.ink) {
        d.ink = a.ink->lerp(*b.ink, t);
    }
    return d;
}

}  // namespace kestrova::design
