/*
 * Registers two ATK object types, one for the canvas and one for its rows, and answers for rows
 * that have no widgets. A request for a child goes from the ATK class function through the canvas
 * pointer stored on the widget to the canvas, which makes the row object on first request and
 * keeps it. A new list drops the kept objects; a new selection updates them in place. The pointer
 * and the accessible type must be set before the accessible object is first fetched, since that
 * fetch creates it.
 */
#include "features/home_screen/widgets/note_list_accessible.h"

#include <gtk/gtk-a11y.h>

namespace kestrova::home {

namespace {

constexpr const char* kCanvasKey = "kv-note-list-canvas";

// The canvas's accessible object: the widget's own, with the rows as its children.
struct CanvasAccessible {
    // Must stay the first member: GObject treats a pointer to this struct as a pointer to its
    // parent type.
    GtkWidgetAccessible parent;
};
struct CanvasAccessibleClass {
    GtkWidgetAccessibleClass parentClass;
};
gpointer canvasParentClass = nullptr;

// Null once the canvas's destructor has cleared the key. An assistive tool may hold the accessible
// object longer than that, and the callers then answer with no rows.
NoteListCanvas* canvasOf(AtkObject* accessible) {
    GtkWidget* widget = gtk_accessible_get_widget(GTK_ACCESSIBLE(accessible));
    return widget != nullptr
               ? static_cast<NoteListCanvas*>(g_object_get_data(G_OBJECT(widget), kCanvasKey))
               : nullptr;
}

gint canvasChildCount(AtkObject* accessible) {
    const NoteListCanvas* canvas = canvasOf(accessible);
    return canvas != nullptr ? canvas->accessibleRowCount() : 0;
}

AtkObject* canvasChild(AtkObject* accessible, gint index) {
    NoteListCanvas* canvas = canvasOf(accessible);
    AtkObject* row = canvas != nullptr ? canvas->accessibleRow(accessible, index) : nullptr;
    // ATK's ref_child hands its caller a reference to release, so one is added here; the canvas
    // keeps its own.
    return row != nullptr ? ATK_OBJECT(g_object_ref(row)) : nullptr;
}

void canvasInitialize(AtkObject* accessible, gpointer data) {
    ATK_OBJECT_CLASS(canvasParentClass)->initialize(accessible, data);
    // Set after the parent's initialize, so the list role is the one that stays.
    accessible->role = ATK_ROLE_LIST;
}

void canvasClassInit(gpointer klass, gpointer) {
    canvasParentClass = g_type_class_peek_parent(klass);
    AtkObjectClass* atk = ATK_OBJECT_CLASS(klass);
    atk->get_n_children = canvasChildCount;
    atk->ref_child = canvasChild;
    atk->initialize = canvasInitialize;
}

GType canvasAccessibleType() {
    // The static runs the registration once, as GObject refuses a type name that is already
    // registered.
    static const GType type = [] {
        GTypeInfo info{};
        info.class_size = sizeof(CanvasAccessibleClass);
        info.class_init = canvasClassInit;
        info.instance_size = sizeof(CanvasAccessible);
        return g_type_register_static(GTK_TYPE_WIDGET_ACCESSIBLE, "KvNoteListAccessible", &info,
                                      GTypeFlags(0));
    }();
    return type;
}

// One row's object: its role and name are set when it is made; its states follow the row.
struct RowAccessible {
    AtkObject parent;
    gint index;
    gboolean selectable;
    gboolean selected;
    gint expanded;  // -1: not a folder
};
struct RowAccessibleClass {
    AtkObjectClass parentClass;
};
gpointer rowParentClass = nullptr;

// The cast is unchecked, so pass only objects of rowAccessibleType().
RowAccessible* rowOf(AtkObject* accessible) {
    return reinterpret_cast<RowAccessible*>(accessible);
}

AtkStateSet* rowStates(AtkObject* accessible) {
    // The parent returns a new set that passes on to the caller, so adding states here changes no
    // shared state.
    AtkStateSet* states = ATK_OBJECT_CLASS(rowParentClass)->ref_state_set(accessible);
    const RowAccessible* row = rowOf(accessible);
    atk_state_set_add_state(states, ATK_STATE_ENABLED);
    atk_state_set_add_state(states, ATK_STATE_SENSITIVE);
    atk_state_set_add_state(states, ATK_STATE_VISIBLE);
    if (row->selectable) {
        atk_state_set_add_state(states, ATK_STATE_SELECTABLE);
    }
    if (row->selected) {
        atk_state_set_add_state(states, ATK_STATE_SELECTED);
    }
    // -1 adds neither state, 0 adds only expandable, and 1 adds both.
    if (row->expanded >= 0) {
        atk_state_set_add_state(states, ATK_STATE_EXPANDABLE);
        if (row->expanded == 1) {
            atk_state_set_add_state(states, ATK_STATE_EXPANDED);
        }
    }
    return states;
}

gint rowIndex(AtkObject* accessible) {
    return rowOf(accessible)->index;
}

void rowClassInit(gpointer klass, gpointer) {
    rowParentClass = g_type_class_peek_parent(klass);
    AtkObjectClass* atk = ATK_OBJECT_CLASS(klass);
    atk->ref_state_set = rowStates;
    atk->get_index_in_parent = rowIndex;
}

GType rowAccessibleType() {
    static const GType type = [] {
        GTypeInfo info{};
        info.class_size = sizeof(RowAccessibleClass);
        info.class_init = rowClassInit;
        info.instance_size = sizeof(RowAccessible);
        return g_type_register_static(ATK_TYPE_OBJECT, "KvNoteListRowAccessible", &info,
                                      GTypeFlags(0));
    }();
    return type;
}

}  // namespace

// The name given to ObjectBase makes gtkmm register a GType for this canvas, so the accessible
// type set below does not reach other drawing areas.
NoteListCanvas::NoteListCanvas(Rows rows)
    : Glib::ObjectBase("KvNoteListCanvas"), rows_(std::move(rows)) {
    g_object_set_data(G_OBJECT(gobj()), kCanvasKey, this);
    // Before anything asks for this canvas's accessible object: ours lists the rows.
    gtk_widget_class_set_accessible_type(GTK_WIDGET_GET_CLASS(gobj()), canvasAccessibleType());
    get_accessible()->set_name("Notes");
}

NoteListCanvas::~NoteListCanvas() {
    g_object_set_data(G_OBJECT(gobj()), kCanvasKey, nullptr);
    for (AtkObject* row : made_) {
        if (row != nullptr) {
            g_object_unref(row);
        }
    }
}

// Without a count function there are no rows, and accessibleRow then returns before it would call
// rows_.row.
int NoteListCanvas::accessibleRowCount() const {
    return rows_.count ? rows_.count() : 0;
}

// The returned pointer is borrowed: made_ owns the reference until rowsChanged or the destructor
// releases it.
AtkObject* NoteListCanvas::accessibleRow(AtkObject* parent, int index) {
    if (index < 0 || index >= accessibleRowCount()) {
        return nullptr;
    }
    // Grows only as far as asked: row 5 on an empty vector makes six slots, the first five null.
    if (made_.size() < static_cast<std::size_t>(index) + 1) {
        made_.resize(static_cast<std::size_t>(index) + 1, nullptr);
    }
    if (made_[index] == nullptr) {
        const AccessibleRow info = rows_.row(index);
        auto* object = ATK_OBJECT(g_object_new(rowAccessibleType(), nullptr));
        RowAccessible* row = rowOf(object);
        row->index = index;
        row->selectable = info.selectable;
        row->selected = info.selected;
        row->expanded = info.expanded ? (*info.expanded ? 1 : 0) : -1;
        atk_object_set_role(object, info.role);
        atk_object_set_name(object, info.name.c_str());
        atk_object_set_parent(object, parent);
        made_[index] = object;
    }
    return made_[index];
}

void NoteListCanvas::rowsChanged() {
    if (made_.empty()) {
        return;
    }
    for (AtkObject* row : made_) {
        if (row != nullptr) {
            g_object_unref(row);
        }
    }
    // Cleared before the signal, so a listener that asks for rows at once gets new objects, not
    // released ones.
    made_.clear();
    g_signal_emit_by_name(get_accessible()->gobj(), "visible-data-changed");
}

// Relies on each made object still matching its index, so after a new list rowsChanged has to come
// first.
void NoteListCanvas::selectionChanged() {
    for (std::size_t i = 0; i < made_.size(); ++i) {
        if (made_[i] == nullptr) {
            continue;
        }
        RowAccessible* row = rowOf(made_[i]);
        const bool selected = rows_.row(static_cast<int>(i)).selected;
        // Only differences are announced: when the selection moves from row 2 to row 5 and both
        // are made, two notices go out.
        if (static_cast<bool>(row->selected) != selected) {
            row->selected = selected;
            atk_object_notify_state_change(made_[i], ATK_STATE_SELECTED, selected);
        }
    }
}

}  // namespace kestrova::home
