/*
 * Builds one CSS provider from a literal sheet and attaches it to the default screen at
 * application priority, so widgets take on these looks just by adding or removing the class names.
 */
#include "features/archive/widgets/archive_styles.h"

#include <gtkmm/cssprovider.h>
#include <gtkmm/stylecontext.h>

namespace kestrova::archive {

void installArchiveStyles() {
    auto screen = Gdk::Screen::get_default();
    // Without a display there is no screen and nothing to style. The named data slot on the screen
    // marks the sheet as installed, so later calls return here.
    if (!screen || screen->get_data("kestrova-archive-css") != nullptr) {
        return;
    }
    auto provider = Gtk::CssProvider::create();
    provider->load_from_data(R"(
        .archive-title { font-size: 18px; font-weight: 700; }
        .archive-item { background-color: @kv_surface; border: 1px solid @kv_ink_hairline;
                        border-radius: 14px; padding: 10px 14px; }
        .archive-item:hover { border-color: alpha(@kv_primary, 0.45); }
        .archive-item.archive-selected { background-color: alpha(@kv_primary, 0.12);
                                         border-color: @kv_primary; }
        .archive-item.archive-pending-recover { background-color: alpha(#2e7d32, 0.12);
                                                border-color: alpha(#2e7d32, 0.6); }
        .archive-item.archive-pending-delete { background-color: alpha(@kv_error, 0.12);
                                               border-color: alpha(@kv_error, 0.6); }
        .archive-item.archive-pending-recover image { color: #2e7d32; }
        .archive-item.archive-pending-delete image { color: @kv_error; }
    )");
    Gtk::StyleContext::add_provider_for_screen(screen, provider,
                                               GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    // The stored pointer is only a marker; the screen's own reference, taken when the provider was
    // added, keeps it alive.
    screen->set_data("kestrova-archive-css", provider.get());
}

}  // namespace kestrova::archive
