/*
 * Registers one style sheet with the default screen for the classes that the insights widgets put
 * on themselves. The first call marks the screen and later calls return at once, so a view can
 * call it from its constructor without knowing who came before.
 */
#include "features/insights/widgets/insights_styles.h"

#include <gtkmm/cssprovider.h>
#include <gtkmm/stylecontext.h>

namespace kestrova::insights {

// State is shown through extra classes that the widgets add and remove: "done" on the summary
// pill, "lifted" on the twin editor's Save. Renaming one here means renaming it there too.
void installInsightsStyles() {
    auto screen = Gdk::Screen::get_default();
    // Without a display there is no default screen and nothing to style. The mark sits on the
    // screen object rather than in a static flag, so it belongs to that screen alone.
    if (!screen || screen->get_data("kestrova-insights-css") != nullptr) {
        return;
    }
    // The sheet uses the named colours @kv_surface, @kv_on_surface and @kv_primary but does not
    // define them; they have to come from another provider on the same screen.
    auto provider = Gtk::CssProvider::create();
    // The chip's hues at 22 % over a dark surface and 28 % over a light one.
    provider->load_from_data(R"(
        button.insight-chip { border-radius: 999px; padding: 3px 12px; min-height: 22px;
                        box-shadow: none; background-color: @kv_surface;
                        border: 1px solid rgba(122, 168, 255, 0.55);
                        background-image: linear-gradient(135deg, rgba(124, 247, 212, 0.28),
                            rgba(122, 168, 255, 0.28), rgba(178, 140, 255, 0.28),
                            rgba(255, 143, 216, 0.28)); }
        button.insight-chip.dark { border-color: rgba(122, 168, 255, 0.45);
                             background-image: linear-gradient(135deg,
                                 rgba(124, 247, 212, 0.22), rgba(122, 168, 255, 0.22),
                                 rgba(178, 140, 255, 0.22), rgba(255, 143, 216, 0.22)); }
        button.insight-chip:hover { border-color: rgb(122, 168, 255); }
        button.insight-chip label { font-weight: 700; }
        .twin-segments button { padding: 4px 16px; }
        .twin-segments button:checked { background-image: none; color: @kv_primary;
                                         background-color: alpha(@kv_primary, 0.16); }
        .twin-split > separator { min-width: 1px; background-image: none;
                                  background-color: alpha(@kv_on_surface, 0.12); }
        .insight-pill { border-radius: 999px; padding: 2px 10px; font-size: 12px;
                        color: alpha(@kv_on_surface, 0.62);
                        background-color: alpha(@kv_on_surface, 0.07); }
        .insight-pill.done { color: @kv_primary; background-color: alpha(@kv_primary, 0.12); }
        .insight-marker { font-feature-settings: "tnum"; color: alpha(@kv_on_surface, 0.7); }
        .insight-caption { font-size: 12px; color: alpha(@kv_on_surface, 0.62); }
        .insight-muted { color: alpha(@kv_on_surface, 0.62); }
        .insight-quote { font-style: italic; color: alpha(@kv_on_surface, 0.7); }
        .insight-header { font-weight: 600; }
        .insight-done-icon { color: @kv_primary; }
        .insight-done-title { text-decoration-line: line-through; }
        .insight-title { font-size: 18px; font-weight: 700; }
        .twin-save { border-radius: 999px; padding: 8px 22px; font-weight: 600;
                     box-shadow: 0 3px 10px alpha(black, 0.18);
                     transition: box-shadow 160ms ease-out, margin 160ms ease-out; }
        .twin-save.lifted { box-shadow: 0 6px 16px alpha(black, 0.26); margin-bottom: 2px; }
        .twin-status { border-radius: 999px; padding: 2px 10px; font-size: 12px;
                       background-color: alpha(@kv_primary, 0.12); color: @kv_primary; }
    )");
    // At application priority these rules win over the theme but still yield to the user's own
    // style sheet. The screen takes its own reference, so the provider outlives the local pointer.
    Gtk::StyleContext::add_provider_for_screen(screen, provider,
                                               GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    // The pointer serves as a mark and is not read back here. It is set last: load_from_data
    // throws on CSS it cannot parse, and the screen then stays unmarked.
    screen->set_data("kestrova-insights-css", provider.get());
}

}  // namespace kestrova::insights
