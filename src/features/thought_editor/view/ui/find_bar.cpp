/*
 * Runs the find bar: a search field, a match counter and buttons that move through the matches.
 * The matches and the current index live in find_; the bar hands it the document and the field's
 * text, selects the match it answers with, and then updates the counter and tells the listener.
 * Typing and stepping move the editor's selection, while opening and refreshing only count again.
 * Matches with a cell id take a path of their own through showCellMatch_.
 */
#include "features/thought_editor/view/ui/find_bar.h"

#include <algorithm>

#include <gdk/gdkkeysyms.h>
#include <glibmm/main.h>
#include <gtkmm/window.h>

#include "core/text/whitespace.h"
#include "document/block_queries.h"

namespace kestrova::thought_editor::view {
namespace {

// The buttons show no text, so the tooltip also serves as their name for assistive technology.
void iconButton(Gtk::Button& button, const char* icon, const char* tooltip) {
    button.set_image_from_icon_name(icon, Gtk::ICON_SIZE_BUTTON);
    button.set_tooltip_text(tooltip);
    button.set_relief(Gtk::RELIEF_NONE);
    button.get_accessible()->set_name(tooltip);
}

// Each selected part of the text blocks followed by a line feed.
std::string selectedPlainText(const Document& document, const DocumentSelection& selection) {
    const auto a = document.indexOf(selection.base.nodeId);
    const auto b = document.indexOf(selection.extent.nodeId);
    if (!a || !b) {
        return {};
    }
    // A selection made backwards has its base after its extent, so the ends are put in document
    // order first. Offsets are compared only within one block: base at block 3, offset 5 and
    // extent at block 1, offset 2 run from block 1, offset 2.
    const bool forward = *a < *b || (*a == *b && selection.base.offset <= selection.extent.offset);
    const DocumentPosition& from = forward ? selection.base : selection.extent;
    const DocumentPosition& to = forward ? selection.extent : selection.base;
    std::string out;
    for (std::size_t i = std::min(*a, *b); i <= std::max(*a, *b); ++i) {
        const auto& block = document.at(i);
        if (!block->isTextBlock()) {
            continue;
        }
        // Only the first and last block are cut at the selection's ends; those between are taken
        // whole.
        const std::size_t start = block->id == from.nodeId ? from.offset : 0;
        const std::size_t end = block->id == to.nodeId ? to.offset : block->text.length();
        out += block->text.slice(std::min(start, end), end).toUtf8() + "\n";
    }
    return out;
}

}  // namespace

FindBar::FindBar(ThoughtEditorState& state, std::function<void()> focusEditor)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 4),
      state_(state),
      focusEditor_(std::move(focusEditor)) {
    get_style_context()->add_class("kv-find-bar");
    icon_.set_from_icon_name("edit-find-symbolic", Gtk::ICON_SIZE_BUTTON);
    field_.set_placeholder_text("Find in note");
    field_.set_hexpand(true);
    field_.signal_changed().connect([this] {
        // Setting the text from code emits this signal too. open() and close() raise the flag
        // around it, so that prefilling or clearing the field does not run a search that moves the
        // selection.
        if (settingField_) {
            return;
        }
        auto selection = find_.runQuery(state_.document(), field_.get_text(), true);
        if (selection) {
            // Focus stays in the field, so typing can go on while the matches are selected in the
            // note.
            selectInEditor(*selection, false);
        }
        showCounts(selection);
    });
    // Connected ahead of the entry's default handler, so that Enter reaches onFieldKey() first.
    field_.signal_key_press_event().connect([this](GdkEventKey* e) { return onFieldKey(e); },
                                            false);
    iconButton(previous_, "go-up-symbolic", "Previous match");
    previous_.signal_clicked().connect([this] { step(-1); });
    iconButton(next_, "go-down-symbolic", "Next match");
    next_.signal_clicked().connect([this] { step(+1); });
    iconButton(close_, "window-close-symbolic", "Close search");
    close_.signal_clicked().connect([this] {
        close();
        // The bar's own focus went with it: the typing goes back to the note.
        if (focusEditor_) {
            focusEditor_();
        }
    });
    pack_start(icon_, false, false);
    pack_start(field_, true, true);
    pack_start(counter_, false, false);
    pack_start(previous_, false, false);
    pack_start(next_, false, false);
    pack_start(close_, false, false);
    // The bar is left out of a parent's show_all() and appears only through open(), so its
    // children have to be shown here.
    show_all_children();
    set_no_show_all(true);
    showCounts();
}

void FindBar::open() {
    find_.open();
    bool prefilled = false;
    if (const auto& selection = state_.editor().selection();
        selection && !selection->isCollapsed()) {
        // Trimming drops the line feed that follows each block, and a selection of nothing but
        // whitespace leaves the field as it was.
        const std::string picked(text::trim(selectedPlainText(state_.document(), *selection)));
        if (!picked.empty()) {
            settingField_ = true;
            field_.set_text(picked);
            settingField_ = false;
            field_.set_position(-1);
            prefilled = true;
        }
    }
    show();
    field_.grab_focus_without_selecting();
    if (prefilled) {
        // Selected, so what is typed next replaces the taken text instead of adding to it.
        field_.select_region(0, -1);
    }
    // The result is ignored, so opening the bar counts the matches without moving the editor's
    // selection.
    find_.runQuery(state_.document(), field_.get_text(), false);
    showCounts();
}

// Walks up from the window's focused widget, so focus on one of the buttons counts as well as
// focus in the field. Before the bar is in a window the answer is false.
bool FindBar::hasFocusInside() const {
    const auto* window = dynamic_cast<const Gtk::Window*>(get_toplevel());
    if (window == nullptr) {
        return false;
    }
    for (const Gtk::Widget* w = window->get_focus(); w != nullptr; w = w->get_parent()) {
        if (w == this) {
            return true;
        }
    }
    return false;
}

// The search is closed before showCounts() calls the listener, so matchSelections() is already
// empty when it asks. Focus is not handed back here; the close button's handler does that.
void FindBar::close() {
    find_.close();
    settingField_ = true;
    field_.set_text("");
    settingField_ = false;
    showCounts();
    hide();
}

// Counts again against the current document and leaves the selection alone; does nothing while the
// bar is closed.
void FindBar::refresh() {
    if (!find_.isOpen()) {
        return;
    }
    find_.runQuery(state_.document(), field_.get_text(), false);
    showCounts();
}

void FindBar::step(int delta, bool focusEditor) {
    auto selection = find_.step(state_.document(), delta, field_.get_text());
    if (selection) {
        // Selected before showCounts(), so the listener runs when the editor already has the new
        // selection.
        selectInEditor(*selection, focusEditor);
    }
    showCounts(selection);
}

bool FindBar::onFieldKey(GdkEventKey* event) {
    // Other state bits, such as Caps Lock, are masked out and do not matter. Enter goes forward
    // and Shift+Enter back; with Ctrl, Alt or Super held the key is left to other handlers.
    const auto modifiers = event->state & (GDK_CONTROL_MASK | GDK_SHIFT_MASK | GDK_MOD1_MASK |
                                           GDK_SUPER_MASK | GDK_META_MASK);
    if ((event->keyval != GDK_KEY_Return && event->keyval != GDK_KEY_KP_Enter &&
         event->keyval != GDK_KEY_ISO_Enter) ||
        (modifiers != 0 && modifiers != GDK_SHIFT_MASK)) {
        return false;
    }
    step(modifiers == GDK_SHIFT_MASK ? -1 : +1, false);
    return true;
}

std::vector<DocumentSelection> FindBar::matchSelections() const {
    std::vector<DocumentSelection> out;
    if (!find_.isOpen()) {
        return out;
    }
    out.reserve(find_.matches().size());
    for (const auto& match : find_.matches()) {
        // A match with a cell id is left out, so positions in this list can differ from those in
        // find_.matches().
        if (match.cellId.empty()) {
            out.push_back(
                DocumentSelection{{match.nodeId, match.start}, {match.nodeId, match.end}});
        }
    }
    return out;
}

// Gives an index into matchSelections(), not into find_.matches(), by counting the matches without
// a cell id before the current one. With text, cell, text, text and index 3 the answer is 2. A
// current match in a cell gives nothing.
std::optional<std::size_t> FindBar::currentMatch() const {
    const auto& matches = find_.matches();
    if (!find_.isOpen() || matches.empty() || !matches[find_.index()].cellId.empty()) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(
        std::count_if(matches.begin(), matches.begin() + find_.index(),
                      [](const FindMatch& m) { return m.cellId.empty(); }));
}

// The listener is called each time, even when the counts are the same; an empty argument tells it
// that no selection was made.
void FindBar::showCounts(const std::optional<DocumentSelection>& made) {
    counter_.set_text(find_.counterText());
    const bool any = !find_.matches().empty();
    previous_.set_sensitive(any);
    next_.set_sensitive(any);
    if (listener_) {
        listener_(made);
    }
}

void FindBar::selectInEditor(const DocumentSelection& selection, bool focusEditor) {
    // Looks at the current match in find_, so the query or step has to come first. A cell match
    // goes to its own handler, which also gets the focus wish; without a handler it is selected
    // like the others.
    if (const auto& matches = find_.matches();
        !matches.empty() && !matches[find_.index()].cellId.empty() && showCellMatch_) {
        showCellMatch_(matches[find_.index()], focusEditor);
        return;
    }
    auto request = std::make_shared<ChangeSelectionRequest>();
    request->selection = selection;
    request->reason = "userInteraction";
    state_.editor().execute(request);
    if (focusEditor && focusEditor_) {
        focusEditor_();
    }
}

}  // namespace kestrova::thought_editor::view
