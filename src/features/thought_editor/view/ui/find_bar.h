// The editor's find bar: a field, the "current/count" counter, previous and next buttons and a
// close button over FindInNote. A found match becomes the editor's selection; Enter and
// Shift+Enter in the field step to the next and previous match.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>

#include <functional>

#include "features/thought_editor/state/find_in_note.h"
#include "features/thought_editor/state/thought_editor_state.h"

namespace kestrova::thought_editor::view {

class FindBar : public Gtk::Box {
  public:
    // `focusEditor` gives the document the keyboard focus (Next and Previous move it there).
    FindBar(ThoughtEditorState& state, std::function<void()> focusEditor);

    // Shows the bar; a non-blank selected text becomes the query. The field takes the focus and
    // the search runs without moving the editor's selection.
    void open();
    void close();
    // Whether the window's keyboard focus is in the bar (its field or a button).
    bool hasFocusInside() const;
    bool isOpen() const { return find_.isOpen(); }
    // The document changed or was replaced: the matches follow, the index stays in range.
    void refresh();
    // `focusEditor`: the document takes the keyboard focus (the buttons); the keys keep it in
    // the field.
    void step(int delta, bool focusEditor = true);
    // Told after every search, step and close: the matches to mark, and the selection the bar
    // just made (none when it made none).
    void setListener(std::function<void(const std::optional<DocumentSelection>& made)> listener) {
        listener_ = std::move(listener);
    }
    // Shows a match inside a table cell, which no selection of the text can: `focus` hands the
    // keys to the cell (the buttons), else they stay in the field.
    void setCellMatchHandler(std::function<void(const FindMatch& match, bool focus)> handler) {
        showCellMatch_ = std::move(handler);
    }
    // The current matches in the text as selections (none while the bar is closed; those in
    // table cells are shown by the tables), and the current one among them.
    std::vector<DocumentSelection> matchSelections() const;
    std::optional<std::size_t> currentMatch() const;

    const FindInNote& find() const { return find_; }
    Gtk::Entry& field() { return field_; }
    Gtk::Label& counter() { return counter_; }

  private:
    void showCounts(const std::optional<DocumentSelection>& made = std::nullopt);
    void selectInEditor(const DocumentSelection& selection, bool focusEditor);
    bool onFieldKey(GdkEventKey* event);

    ThoughtEditorState& state_;
    std::function<void()> focusEditor_;
    FindInNote find_;
    Gtk::Image icon_;
    Gtk::Entry field_;
    Gtk::Label counter_;
    Gtk::Button previous_;
    Gtk::Button next_;
    Gtk::Button close_;
    bool settingField_ = false;
    std::function<void(const std::optional<DocumentSelection>&)> listener_;
    std::function<void(const FindMatch&, bool)> showCellMatch_;
};

}  // namespace kestrova::thought_editor::view
