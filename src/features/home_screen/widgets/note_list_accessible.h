// What the drawn note list tells assistive technology: the canvas is a list whose children are
// its rows, each with its role (section headers are headings, the "Show more" row a button), its
// name and, for notes, whether it is selected. The rows are drawn, so there are no widgets to
// carry this; the canvas's accessible object answers for them, making a row's object only when
// it is asked for.
#pragma once

#include <gtkmm/drawingarea.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <atk/atk.h>

namespace kestrova::home {

struct AccessibleRow {
    AtkRole role = ATK_ROLE_LIST_ITEM;
    std::string name;
    bool selectable = false;
    bool selected = false;
    std::optional<bool> expanded;  // folders: open or closed
};

// The note list's drawing surface, whose accessible object lists the rows.
class NoteListCanvas : public Gtk::DrawingArea {
  public:
    struct Rows {
        std::function<int()> count;
        std::function<AccessibleRow(int index)> row;
    };
    explicit NoteListCanvas(Rows rows);
    ~NoteListCanvas() override;

    // The rows changed (a new list): the row objects made so far are dropped.
    void rowsChanged();
    // The selection changed: the row objects made so far say it.
    void selectionChanged();

    // For the canvas's accessible object (note_list_accessible.cpp).
    int accessibleRowCount() const;
    AtkObject* accessibleRow(AtkObject* parent, int index);

  private:
    Rows rows_;
    std::vector<AtkObject*> made_;  // by index; null until asked for
};

}  // namespace kestrova::home
