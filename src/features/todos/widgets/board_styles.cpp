/*
 * Loads one style sheet for the board's CSS classes and registers it for the whole default screen,
 * so widgets pick up the look by adding a class name. A data entry on the screen marks the sheet
 * as installed, which lets any widget call the function while being built at no cost after the
 * first time.
 */
#include "features/todos/widgets/board_styles.h"

#include <gtkmm/cssprovider.h>
#include <gtkmm/stylecontext.h>

namespace kestrova::todos {

void installBoardStyles() {
    auto screen = Gdk::Screen::get_default();
    // There is no default screen without a display, and then nothing is installed or marked. The
    // marker lives on the screen itself, so a repeated call cannot stack a second provider.
    if (!screen || screen->get_data("kestrova-board-css") != nullptr) {
        return;
    }
    auto provider = Gtk::CssProvider::create();
    // The @kv_ names are not defined in this sheet and have to come from another provider on the
    // same screen. Colours written as hex values, as in the two chip classes, stay the same in
    // both themes.
    provider->load_from_data(R"(
        .kanban-title { font-size: 22px; font-weight: 700; }
        .kanban-column { background-color: alpha(@kv_surface_container_high, 0.72);
                         border: 1px solid @kv_ink_hairline; border-radius: 18px; }
        .kanban-column.kanban-drop-hot { border: 2px solid @kv_primary;
                                         background-color: alpha(@kv_primary, 0.08); }
        .kanban-column-header { padding: 4px 6px; border-radius: 10px; }
        .kanban-column-header:hover { background-color: @kv_ink_hover; }
        .kanban-card { background-color: @kv_surface; border: 1px solid @kv_ink_hairline;
                       border-radius: 12px; padding: 10px 12px;
                       box-shadow: 0 1px 2px alpha(black, 0.08); }
        .kanban-card:hover { border-color: alpha(@kv_primary, 0.45); }
        .kanban-pill { background-color: alpha(@kv_primary, 0.14); color: @kv_primary;
                       border-radius: 999px; padding: 2px 10px; font-size: 11px;
                       font-weight: 600; }
        .kanban-drop-pill { background-color: @kv_primary; color: @kv_on_primary;
                            border-radius: 999px; padding: 6px 12px; font-weight: 600; }
        .kanban-pin-zone { background-color: alpha(@kv_primary, 0.12); color: @kv_primary;
                           border: 1px dashed alpha(@kv_primary, 0.6); border-radius: 12px;
                           font-weight: 600; }
        .editor-sheet { background-color: @kv_surface; border: 1px solid @kv_ink_hairline;
                        border-radius: 20px 20px 0 0;
                        box-shadow: 0 -4px 24px alpha(black, 0.18); }
        .kanban-new-note { border-radius: 10px; }
        .kanban-card progressbar trough { min-height: 6px; border-radius: 3px;
                                          background-color: @kv_ink_field; border: none; }
        .kanban-card progressbar progress { min-height: 6px; border-radius: 3px;
                                            background-color: @kv_primary; border: none; }
        .chip-green { background-color: alpha(#2e7d32, 0.14); color: #2e7d32;
                      border-radius: 999px; }
        .chip-red { background-color: alpha(#c62828, 0.14); color: #c62828;
                    border-radius: 999px; }
    )");
    // The screen keeps its own reference to the provider, so the sheet outlives the local
    // variable. Application priority places these rules above those of the desktop theme.
    Gtk::StyleContext::add_provider_for_screen(screen, provider,
                                               GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    // Set last, so the screen is marked after the sheet is in place. The stored pointer is tested
    // for null and takes no reference.
    screen->set_data("kestrova-board-css", provider.get());
}

}  // namespace kestrova::todos
