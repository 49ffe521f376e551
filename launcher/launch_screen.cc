/*
 * Chooses a dark or light look from the desktop's settings and draws it with Cairo. Reading is
 * kept apart from judging: readDesktopBrightnessHints makes the GLib and GTK calls,
 * launchPrefersDark decides from the filled struct alone, and launchLookFor turns that answer into
 * colours. paintLaunchScreen needs just those colours and a size and keeps nothing between calls,
 * so it can run on every draw.
 */
#include "launch_screen.h"

#include <gio/gio.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <array>
#include <string_view>

namespace kestrova::launcher {

namespace {

struct Point {
    double x;
    double y;
};

// The mark's three strokes in its 48 x 48 design box.
constexpr double kDesignBox = 48;
// Each outline lists its corners in drawing order without repeating the first, because fillStroke
// closes the path itself.
constexpr std::array<Point, 4> kStem = {{{8, 7}, {17, 7}, {17, 41}, {8, 41}}};
constexpr std::array<Point, 4> kDiagonal = {{{17, 7}, {24, 7}, {40, 41}, {31, 41}}};
constexpr std::array<Point, 3> kCorner = {{{31, 7}, {40, 7}, {40, 24}}};

void setSource(cairo_t* cr, guint32 argb, double opacity) {
    cairo_set_source_rgba(cr, ((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0,
                          (argb & 0xFF) / 255.0, ((argb >> 24) & 0xFF) / 255.0 * opacity);
}

template <std::size_t N>
void fillStroke(cairo_t* cr, const std::array<Point, N>& outline, guint32 color) {
    // The splash's loader at full strength: no squeeze, full opacity, in the same steps as its
    // paint.
    constexpr double kLevel = 1.0;
    cairo_save(cr);
    // The shift to y = 24 and back makes the scale work about the mark's middle, not its top edge.
    // At level 1 both the scale and the opacity come to 1.
    cairo_translate(cr, 0, kDesignBox / 2);
    cairo_scale(cr, 1, 0.94 + 0.06 * kLevel);
    cairo_translate(cr, 0, -kDesignBox / 2);
    cairo_move_to(cr, outline.front().x, outline.front().y);
    for (std::size_t p = 1; p < N; ++p)
        cairo_line_to(cr, outline[p].x, outline[p].y);
    cairo_close_path(cr);
    setSource(cr, color, 0.28 + 0.72 * kLevel);
    cairo_fill(cr);
    cairo_restore(cr);
}

}  // namespace

LaunchLook launchLookFor(bool dark) {
    // The ink surface and primary text of each brightness.
    return dark ? LaunchLook{0xFF151515, 0xFFECEAE6} : LaunchLook{0xFFFAFAF8, 0xFF1B1B1A};
}

bool launchPrefersDark(const DesktopBrightnessHints& hints) {
    // Only a "dark" variant settles it here: "Adwaita:dark" returns true, while "Adwaita" or
    // "Adwaita:light" falls through to the next hint.
    if (hints.gtkTheme) {
        const std::string_view theme(*hints.gtkTheme);
        const auto colon = theme.rfind(':');
        if (colon != std::string_view::npos && theme.substr(colon + 1) == "dark")
            return true;
    }
    // A value that is present is final, so "default" or an empty string means light even under a
    // theme with "dark" in its name.
    if (hints.colorScheme)
        return *hints.colorScheme == "prefer-dark";
    std::string name = hints.gtkThemeName;
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(g_ascii_tolower(c)); });
    return hints.gtkPreferDark || name.find("dark") != std::string::npos;
}

DesktopBrightnessHints readDesktopBrightnessHints() {
    DesktopBrightnessHints hints;
    if (const char* theme = g_getenv("GTK_THEME"))
        hints.gtkTheme = theme;
    if (GSettingsSchemaSource* source = g_settings_schema_source_get_default()) {
        // GLib aborts the process when a schema or key it is asked for is not installed, so both
        // are checked before the settings object is made.
        GSettingsSchema* schema =
            g_settings_schema_source_lookup(source, "org.gnome.desktop.interface", TRUE);
        if (schema != nullptr && g_settings_schema_has_key(schema, "color-scheme")) {
            GSettings* settings = g_settings_new_full(schema, nullptr, nullptr);
            gchar* value = g_settings_get_string(settings, "color-scheme");
            hints.colorScheme = value != nullptr ? value : "";
            g_free(value);
            g_object_unref(settings);
        }
        if (schema != nullptr)
            g_settings_schema_unref(schema);
    }
    // Without a default screen there are no settings, and the hints keep their defaults, which
    // count as light.
    if (GtkSettings* settings = gtk_settings_get_default()) {
        gboolean preferDark = FALSE;
        gchar* name = nullptr;
        g_object_get(settings, "gtk-application-prefer-dark-theme", &preferDark, "gtk-theme-name",
                     &name, nullptr);
        hints.gtkPreferDark = preferDark != FALSE;
        hints.gtkThemeName = name != nullptr ? name : "";
        g_free(name);
    }
    return hints;
}

void paintLaunchScreen(cairo_t* cr, int width, int height, const LaunchLook& look) {
    cairo_save(cr);
    setSource(cr, look.background, 1.0);
    cairo_paint(cr);
    // GTK centres the splash's mark in whole pixels, rounding down, and shrinks it to fit.
    const int side = std::min({width, height, kLaunchMarkSize});
    // At 1280 x 720 the mark starts at (608, 328) and is scaled by 64 / 48; in an area under 64
    // pixels the offset stops at 0 instead of going negative.
    cairo_translate(cr, std::max(0, (width - kLaunchMarkSize) / 2),
                    std::max(0, (height - kLaunchMarkSize) / 2));
    cairo_scale(cr, side / kDesignBox, side / kDesignBox);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
    fillStroke(cr, kStem, look.mark);
    fillStroke(cr, kDiagonal, look.mark);
    fillStroke(cr, kCorner, look.mark);
    cairo_restore(cr);
}

}  // namespace kestrova::launcher
