// The note picker of a table cell's note link: a search field and a list of the matches; a
// row's activation or "Link" picks it. A typed query goes to the note search when one is given
// (every note, as the "[[" panel finds them), else it matches the titles of the notes given.
#pragma once

#include <gtkmm/dialog.h>
#include <gtkmm/listbox.h>
#include <gtkmm/searchentry.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/async/task.h"
#include "document/formulas/cell_links.h"

namespace kestrova::thought_editor::view {

using NotePickerSearch =
    std::function<Task<std::vector<formulas::NotePickerEntry>>(std::string query)>;

class NotePickerDialog : public Gtk::Dialog {
  public:
    NotePickerDialog(Gtk::Window* parent, std::vector<formulas::NotePickerEntry> notes,
                     NotePickerSearch search = {});
    ~NotePickerDialog() override;
    std::optional<formulas::NotePickerEntry> chosen() const;
    Gtk::SearchEntry& search() { return search_; }
    std::size_t shownCount() const { return shown_.size(); }

  private:
    void refill();
    void showNotes(std::vector<formulas::NotePickerEntry> notes);

    std::vector<formulas::NotePickerEntry> notes_;
    NotePickerSearch searchNotes_;
    std::shared_ptr<int> generation_ = std::make_shared<int>(0);  // -1 once the dialog is gone
    std::vector<formulas::NotePickerEntry> shown_;
    Gtk::SearchEntry search_;
    Gtk::ListBox list_;
};

// Shows the picker without blocking; `done` gets the picked note or nothing.
void pickNoteWithDialog(Gtk::Window* parent, std::vector<formulas::NotePickerEntry> notes,
                        std::function<void(std::optional<formulas::NotePickerEntry>)> done,
                        NotePickerSearch search = {});

}  // namespace kestrova::thought_editor::view
