// The note picker of a table cell's note link: a search field over the titles of the notes it
// is given and a list of the matches; a row's activation or "Link" picks it.
#pragma once

#include <gtkmm/dialog.h>
#include <gtkmm/listbox.h>
#include <gtkmm/searchentry.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "document/formulas/cell_links.h"

namespace kestrova::thought_editor::view {

class NotePickerDialog : public Gtk::Dialog {
  public:
    NotePickerDialog(Gtk::Window* parent, std::vector<formulas::NotePickerEntry> notes);
    std::optional<formulas::NotePickerEntry> chosen() const;
    Gtk::SearchEntry& search() { return search_; }
    std::size_t shownCount() const { return shown_.size(); }

  private:
    void refill();

    std::vector<formulas::NotePickerEntry> notes_;
    std::vector<formulas::NotePickerEntry> shown_;
    Gtk::SearchEntry search_;
    Gtk::ListBox list_;
};

// Shows the picker without blocking; `done` gets the picked note or nothing.
void pickNoteWithDialog(Gtk::Window* parent, std::vector<formulas::NotePickerEntry> notes,
                        std::function<void(std::optional<formulas::NotePickerEntry>)> done);

}  // namespace kestrova::thought_editor::view
