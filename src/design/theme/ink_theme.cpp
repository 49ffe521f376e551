// The "Paper" and "Night" themes, built from one ink token set each.
#include "design/theme/app_theme_data.h"
#include "design/theme/material_roles.h"

namespace kestrova::design {

namespace {

// What the two ink themes pass to the shared builder. Tokens and semantic colours are held by
// reference, so an instance should live no longer than the builder call; the builder copies what
// the theme keeps.
struct InkInputs {
    const InkTokens& tokens;
    Brightness brightness;
    Argb secondary;
    const AppSemanticColors& semantic;
    Argb tertiary;
    OptColor twinEditorHighlight;
};

AppThemeData buildInkTheme(const InkInputs& in, const material::SeedRoles& seed) {
    const InkTokens& k = in.tokens;
    const bool dark = in.brightness == Brightness::dark;
    // Outline and soft stroke are text colour laid over the surface at 28% and 18%. Blending them
    // here gives colours that already include the surface, so a changed surface token shifts both.
    const Argb outline = alphaBlend(withOpacity(k.textPrimary, 0.28), k.surface);
    const Argb softStroke = alphaBlend(withOpacity(k.textPrimary, 0.18), k.surface);
    const Argb raised = dark ? 0xFF1D1D1D : kWhite;

    AppThemeData d;
    d.mode = dark ? AppThemeMode::softDark : AppThemeMode::softWhite;
    ColorScheme& s = d.scheme;
    // Replaces the whole scheme, so it has to come before the role assignments below; placed later
    // it would wipe them. The container, error and inverse roles that are not assigned afterwards
    // keep their seed values.
    s = material::seededScheme(seed, in.brightness);
    s.primary = k.accent;
    s.surfaceTint = k.accent;
    s.secondary = in.secondary;
    s.tertiary = in.tertiary;
    s.surface = k.surface;
    s.background = k.surface;
    s.onPrimary = k.onAccent;
    s.onSecondary = dark ? 0xFF151515 : kWhite;
    // Copies the value set just above, so the order of these two lines matters.
    s.onTertiary = s.onSecondary;
    s.surfaceDim = dark ? 0xFF0E0E0E : 0xFFEDECE8;
    s.surfaceBright = dark ? 0xFF1D1D1D : kWhite;
    s.surfaceContainerLowest = dark ? 0xFF0E0E0E : kWhite;
    s.surfaceContainerLow = dark ? 0xFF121212 : 0xFFF5F4F1;
    s.surfaceContainer = dark ? 0xFF1A1A1A : 0xFFF2F1ED;
    s.surfaceContainerHigh = dark ? 0xFF202020 : 0xFFECEBE6;
    // The seed roles hold no value for this one, so each theme has to set it itself.
    s.surfaceContainerHighest = dark ? 0xFF262626 : 0xFFE6E5E0;
    s.onSurface = k.textPrimary;
    s.onSurfaceVariant = k.textSecondary;
    s.outline = outline;
    // The scheme gets the hairline blended into the surface, while the divider and card border
    // below use the hairline token as it is.
    s.outlineVariant = alphaBlend(k.hairline, k.surface);

    d.scaffold = k.surface;
    d.canvas = k.surface;
    d.divider = k.hairline;
    d.icon = k.textSecondary;

    // Fills the text roles first; the lines after it dereference their entries directly and so
    // rely on each of these roles being present.
    d.text = standardTextTheme(k.textPrimary);
    d.text[TextRole::bodyLarge]->color = k.textPrimary;
    d.text[TextRole::bodyMedium]->color = k.textPrimary;
    d.text[TextRole::bodySmall]->color = k.textSecondary;
    d.text[TextRole::titleLarge]->color = k.textPrimary;
    d.text[TextRole::titleLarge]->weight = 700;
    d.text[TextRole::titleMedium]->color = k.textPrimary;
    d.text[TextRole::titleSmall]->color = k.textSecondary;

    d.appBar = {withOpacity(k.surface, 0.94), k.textSecondary, k.textPrimary, 20, 600};
    d.card = {k.surface, kTransparent, 0, 12, k.hairline};
    // Button values go by position: background, foreground, border, border width, radius,
    // horizontal and vertical padding. Only the elevated button sets padding, 20 by 12.
    d.elevatedButton = {k.textPrimary, k.surface, std::nullopt, 1, 10, 20, 12};
    d.filledButton = {k.textPrimary, k.surface, std::nullopt, 1, 10, 0, 0};
    d.textButton = {std::nullopt, k.accent, std::nullopt, 1, 10, 0, 0};
    d.outlinedButton = {std::nullopt, k.textPrimary, softStroke, 1, 10, 0, 0};
    d.fab = {k.textPrimary, k.surface, std::nullopt, 1, 14, 0, 0};
    // The missing idle border means no line until the field has focus, when the accent appears at
    // width 1.5.
    d.input = {k.fieldFill, k.textSecondary, k.textTertiary, 10, std::nullopt, k.accent, 1.5};
    d.listTile = {10, k.textSecondary, k.textPrimary, std::nullopt};
    d.checkbox = CheckboxStyle{k.textPrimary, k.surface, k.textTertiary, 1.5};
    // Values alternate between selected and unselected: background, then foreground, then border.
    // Both borders are the same stroke, so only fill and text mark the selection.
    d.segmented = SegmentedStyle{k.hoverFill,     kTransparent, k.textPrimary,
                                 k.textSecondary, softStroke,   softStroke};
    d.popupMenu = SurfaceStyle{raised, 10, k.hairline, k.textPrimary, k.textSecondary};
    d.bottomSheet = SurfaceStyle{raised, 16, std::nullopt, k.textPrimary, k.textSecondary};
    d.sheetDragHandle = withOpacity(k.textTertiary, 0.5);
    d.dialog = SurfaceStyle{raised, 16, std::nullopt, k.textPrimary, k.textSecondary};

    MarkdownPalette& m = d.markdown;
    m.quoteBarColor = withOpacity(k.textTertiary, 0.55);
    m.quoteTextColor = k.textSecondary;
    m.linkColor = k.accent;
    // Links to other notes take the one accent too: without it the editor fell back to the
    // secondary accent, and note links read orange in both ink themes.
    m.thoughtLinkColor = k.accent;
    m.markerColor = k.textTertiary;
    m.headingColors = {{1, k.textPrimary},   {2, k.textPrimary},   {3, k.textPrimary},
                       {4, k.textSecondary}, {5, k.textSecondary}, {6, k.textTertiary}};
    m.baseColor = k.textPrimary;
    // Bold, italic and list colours are left unset, so MarkdownTextStyler takes bold and list
    // numbers from this accent, italic and bullets from the secondary one, and list text from the
    // base colour.
    m.primaryAccent = k.accent;
    m.secondaryAccent = in.secondary;
    m.tertiaryAccent = in.tertiary;
    m.todoCheckedColor = k.textPrimary;
    m.todoUncheckedColor = k.textTertiary;
    m.todoStrikeColor = k.textTertiary;
    m.twinEditorHighlight = in.twinEditorHighlight;
    m.editorSurfaceColor = k.surface;
    m.newThoughtOutlineColor = k.hairline;

    d.semantic = in.semantic;
    // With the tokens stored, inkTokens() returns this exact set instead of deriving one, and
    // lerpThemeColors can blend ink between the two ink themes.
    d.ink = k;
    return d;
}

}  // namespace

AppThemeData buildInkDarkTheme() {
    // After the brightness come the secondary colour, semantic set, tertiary colour and
    // twin-editor highlight. The light theme passes no highlight.
    return buildInkTheme({InkTokens::dark(), Brightness::dark, 0xFFD1702C,
                          AppSemanticColors::classicDark(), 0xFF3E9C86, 0xFFDE7FAE},
                         material::kInkDark);
}

AppThemeData buildInkLightTheme() {
    return buildInkTheme({InkTokens::light(), Brightness::light, 0xFFE35A0A,
                          AppSemanticColors::classicLight(), 0xFF397D73, std::nullopt},
                         material::kInkLight);
}

}  // namespace kestrova::design
