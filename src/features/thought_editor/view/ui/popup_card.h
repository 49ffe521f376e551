// Caret popups over the note text (the slash menu, the inline calculator's bar): an opaque card
// in the theme's base colour, so the text under it never shows through.
#pragma once

#include <gtkmm/widget.h>

namespace kestrova::thought_editor::view {

// Gives `card` the class "kv-popup-card" and the style that paints it opaque.
void styleAsPopupCard(Gtk::Widget& card);

}  // namespace kestrova::thought_editor::view
