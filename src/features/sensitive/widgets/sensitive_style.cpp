/*
 * Turns the current theme into a block of CSS classes and applies it to the default screen through
 * a single provider. The first call to installSensitiveStyle creates that provider and connects to
 * the theme's change signal; each change then builds the text anew and loads it into the same
 * provider, so views keep their classes and need no refresh of their own.
 */
#include "features/sensitive/widgets/sensitive_style.h"

#include <gdkmm/screen.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/stylecontext.h>

#include <cstdio>

#include "design/widgets/theme_runtime.h"

namespace kestrova::sensitive {

std::string cssColor(design::Argb color) {
    char text[48];
    // Alpha is scaled from 0-255 to 0-1, so 128 becomes 0.502. The longest result for byte-sized
    // channels is 23 characters, well inside the buffer.
    std::snprintf(text, sizeof text, "rgba(%u,%u,%u,%.3f)", unsigned(design::redOf(color)),
                  unsigned(design::greenOf(color)), unsigned(design::blueOf(color)),
                  design::alphaOf(color) / 255.0);
    return text;
}

namespace {

std::string styleText() {
    const auto& theme = design::ThemeRuntime::instance().target();
    const auto& s = theme.scheme;
    // A container colour of 0 counts as not set. Background and text colour switch on the same
    // test, so a fallback to primary also brings onPrimary and the pair still matches.
    const design::Argb calmBg = s.primaryContainer != 0 ? s.primaryContainer : s.primary;
    const design::Argb calmFg = s.primaryContainer != 0 ? s.onPrimaryContainer : s.onPrimary;
    const design::Argb privateBg = s.errorContainer != 0 ? s.errorContainer : s.error;
    const design::Argb privateFg = s.errorContainer != 0 ? s.onErrorContainer : s.onError;
    std::string css;
    css += ".sensitive-surface { background-color: " + cssColor(s.surfaceContainerHigh) +
           "; color: " + cssColor(s.onSurface) + "; }\n";
    css += ".sensitive-muted { color: " + cssColor(s.onSurfaceVariantOrOnSurface()) + "; }\n";
    css += ".sensitive-alert { color: " + cssColor(s.error) + "; }\n";
    css += ".sensitive-title { font-size: 20px; font-weight: 600; }\n";
    css += ".sensitive-heading { font-size: 15px; font-weight: 600; }\n";
    css += ".sensitive-badge-calm { background-color: " + cssColor(calmBg) +
           "; color: " + cssColor(calmFg) + "; border-radius: 999px; padding: 12px; }\n";
    css += ".sensitive-badge-private { background-color: " + cssColor(privateBg) +
           "; color: " + cssColor(privateFg) + "; border-radius: 999px; padding: 12px; }\n";
    css += ".sensitive-card { border: 1px solid " + cssColor(s.outlineVariant) +
           "; border-radius: 14px; padding: 8px 12px; background-color: " +
           cssColor(s.surfaceContainerLow.value_or(s.surfaceContainer)) +
           "; color: " + cssColor(s.onSurface) + "; }\n";
    css += ".sensitive-handle { background-color: " +
           cssColor(theme.sheetDragHandle.value_or(s.outlineVariant)) +
           "; border-radius: 3px; min-height: 5px; min-width: 36px; }\n";
    return css;
}

}  // namespace

void installSensitiveStyle() {
    static Glib::RefPtr<Gtk::CssProvider> provider;  // one per process, like the screen it styles
    // Any view may call this in its constructor; later calls stop here, which also keeps the theme
    // signal from being connected twice.
    if (provider) {
        return;
    }
    provider = Gtk::CssProvider::create();
    provider->load_from_data(styleText());
    if (auto screen = Gdk::Screen::get_default()) {
        // One step above application priority, so these rules win over providers added at that
        // level.
        Gtk::StyleContext::add_provider_for_screen(screen, provider,
                                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
    }
    design::ThemeRuntime::instance().signalChanged().connect(
        [] { provider->load_from_data(styleText()); });
}

}  // namespace kestrova::sensitive
