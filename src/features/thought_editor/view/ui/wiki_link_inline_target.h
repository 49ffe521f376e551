// A text field other than the note's text view that the wiki-link panel serves (the entry of a
// table cell being edited): what the panel reads at its caret, where it places itself, and how a
// chosen note replaces the typed "[[" and query.
#pragma once

#include <gtkmm/widget.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "document/attributed_text.h"
#include "features/thought_editor/state/wiki_link_trigger.h"

namespace kestrova::thought_editor::view {

struct WikiLinkInlineTarget {
    // The field's text and caret (UTF-16); none without focus or while an input method composes.
    std::function<std::optional<std::pair<AttributedText, std::size_t>>()> read;
    // The caret's rectangle in the coordinates of `relativeTo`.
    std::function<std::optional<Gdk::Rectangle>(Gtk::Widget& relativeTo)> caretRect;
    // Replaces the trigger before the caret by `label` linked to `address`.
    std::function<void(const WikiLinkTrigger& trigger, const std::string& label,
                       const std::string& address)>
        replaceTrigger;
    std::function<void()> focus;
};

}  // namespace kestrova::thought_editor::view
