#include "features/search/sheets/widgets/palette_host.h"

#include <gtkmm/window.h>

#include <glibmm/main.h>

#include <utility>

#include "features/search/sheets/logic/palette_list.h"

namespace kestrova::search {

namespace {

void takeOut(Gtk::Widget& widget) {
    if (auto* parent = widget.get_parent()) {
        static_cast<Gtk::Container*>(parent)->remove(widget);
    }
}

}  // namespace

PaletteHost::PaletteHost(Gtk::Widget& child) {
    add(child);
    sheetLayer_.set_no_show_all(true);
    sheetLayer_.add(sheets_);
    sheets_.show();
    // The dim is painted in the overlay's own layer: a scrim with a window of its own was
    // composed over the sheet above it, dimming its words and rows with the page.
    scrim_.set_visible_window(false);
    // Its input window then needs the moves asked for, or "Dismiss" never shows.
    scrim_.add_events(Gdk::POINTER_MOTION_MASK | Gdk::ENTER_NOTIFY_MASK | Gdk::LEAVE_NOTIFY_MASK);
    scrim_.set_app_paintable(true);
    scrim_.signal_draw().connect([this](const Cairo::RefPtr<Cairo::Context>& cr) {
        cr->set_source_rgba(0, 0, 0, 0.22);
        cr->rectangle(0, 0, scrim_.get_allocated_width(), scrim_.get_allocated_height());
        cr->fill();
        return true;
    });
    scrim_.set_tooltip_text("Dismiss");
    scrim_.signal_button_press_event().connect([this](GdkEventButton*) {
        closeSheet();
        return true;
    });
    hierarchy_ = signal_hierarchy_changed().connect([this](Gtk::Widget*) { attachToWindow(); });
    attachToWindow();
}

PaletteHost::~PaletteHost() {
    keepReturnFocus(nullptr);
    key_.disconnect();
    hierarchy_.disconnect();
    pendingClose_.disconnect();
    if (sheet_) {
        takeOut(*sheet_);
    }
    for (Closing& gone : closing_) {
        takeOut(*gone.sheet);
    }
    takeOut(scrim_);
    sheetLayer_.remove();
    // The routed content belongs to the app, not to this host.
    if (get_child() != nullptr) {
        Gtk::Bin::remove();
    }
}

void PaletteHost::attachToWindow() {
    key_.disconnect();
    if (auto* window = dynamic_cast<Gtk::Window*>(get_toplevel())) {
        // Before the focused widget sees the key, so the shortcuts work on every screen.
        key_ = window->signal_key_press_event().connect(
            [this](GdkEventKey* event) { return handleKey(event); }, false);
    }
}

bool PaletteHost::handleKey(GdkEventKey* event) {
    const guint mods = event->state & (GDK_CONTROL_MASK | GDK_SHIFT_MASK | GDK_MOD1_MASK |
                                       GDK_META_MASK | GDK_SUPER_MASK);
    const guint key = gdk_keyval_to_lower(event->keyval);
    const bool ctrl = mods == GDK_CONTROL_MASK || mods == GDK_META_MASK || mods == GDK_SUPER_MASK;
    const bool ctrlShift = mods == (GDK_CONTROL_MASK | GDK_SHIFT_MASK);
    std::function<void()>* action = nullptr;
    if (ctrl && (key == GDK_KEY_p || key == GDK_KEY_k)) {
        action = &actions_.openCommandPalette;
    } else if (ctrl && key == GDK_KEY_o) {
        action = &actions_.openQuickOpen;
    } else if (ctrlShift && key == GDK_KEY_f) {
        action = &actions_.openSearch;
    }
    if (action == nullptr || !*action) {
        return false;
    }
    // Ctrl+K is also the note editor's "insert link": the focused widget answers it first,
    // and only a key nobody there takes opens the palette.
    if (key == GDK_KEY_k && !sheetOpen()) {
        if (auto* window = dynamic_cast<Gtk::Window*>(get_toplevel());
            window != nullptr && gtk_window_propagate_key_event(window->gobj(), event)) {
            return true;
        }
    }
    if (!sheetOpen()) {
        (*action)();
    }
    return true;  // a second open request while a sheet is shown does nothing
}

bool PaletteHost::showSheet(
    const std::function<std::unique_ptr<Gtk::Widget>(bool fullScreen)>& build,
    bool fullScreenOnMobile, std::function<void()> closed) {
    if (sheetOpen()) {
        return false;
    }
    const double width = get_allocated_width();
    const double height = get_allocated_height();
    const PaletteSheetBox box = paletteSheetBox(width, height, fullScreenOnMobile);
    auto* window = dynamic_cast<Gtk::Window*>(get_toplevel());
    keepReturnFocus(window != nullptr && window->get_focus() != nullptr
                        ? window->get_focus()->gobj()
                        : nullptr);
    openId_ = ++lastId_;
    sheet_ = build(box.fullScreen);
    closed_ = std::move(closed);
    Gtk::Overlay& over = sheetsOver();
    // Still there while the sheet before goes (one that opened this one, or one closed just
    // before the key that opens this).
    if (scrim_.get_parent() != &over) {
        takeOut(scrim_);
        over.add_overlay(scrim_);
    }
    scrim_.show();
    if (box.fullScreen) {
        sheet_->set_halign(Gtk::ALIGN_FILL);
        sheet_->set_valign(Gtk::ALIGN_FILL);
    } else {
        sheet_->set_halign(Gtk::ALIGN_CENTER);
        sheet_->set_valign(Gtk::ALIGN_START);
        sheet_->set_size_request(static_cast<int>(box.width), -1);
        sheet_->set_margin_top(static_cast<int>(box.top));
        sheet_->set_margin_bottom(24);
    }
    over.add_overlay(*sheet_);
    sheet_->show();
    if (&over == &sheets_) {
        sheetLayer_.show();
    }
    return true;
}

Gtk::Overlay& PaletteHost::sheetsOver() {
    if (sheetLayer_.get_parent() != nullptr) {
        return sheets_;
    }
    return *this;
}

void PaletteHost::closeSheet() {
    if (!sheet_) {
        return;
    }
    // Closed now, gone at the next idle: a shortcut or a command handled before that idle (the
    // keys typed in one burst come before it) opens its sheet at once. Refused as a second
    // sheet, the shortcut was lost and the keys typed after it went to the note behind.
    sheet_->hide();
    scrim_.hide();
    // With nothing of it shown, the layer would still take the pointer over the whole window.
    sheetLayer_.hide();
    closing_.push_back({std::move(sheet_), std::exchange(closed_, {})});
    openId_ = 0;
    giveFocusBack();
    if (!pendingClose_.connected()) {
        pendingClose_ = Glib::signal_idle().connect([this] {
            finishClose();
            return false;
        });
    }
}

std::function<void()> PaletteHost::closer() {
    return [this, id = openId_] {
        if (id != 0 && id == openId_) {
            closeSheet();
        }
    };
}

void PaletteHost::keepReturnFocus(GtkWidget* widget) {
    if (returnFocus_ != nullptr) {
        g_object_remove_weak_pointer(G_OBJECT(returnFocus_),
                                     reinterpret_cast<gpointer*>(&returnFocus_));
    }
    returnFocus_ = widget;
    if (returnFocus_ != nullptr) {
        g_object_add_weak_pointer(G_OBJECT(returnFocus_),
                                  reinterpret_cast<gpointer*>(&returnFocus_));
    }
}

void PaletteHost::giveFocusBack() {
    GtkWidget* back = returnFocus_;
    keepReturnFocus(nullptr);
    // The hidden sheet took the keyboard with it: the words typed after Escape (or after a
    // command that puts the keyboard nowhere) would go nowhere. What had it before gets it back;
    // a note the sheet opens takes it after this, as before.
    auto* window = dynamic_cast<Gtk::Window*>(get_toplevel());
    if (back == nullptr || window == nullptr || window->get_focus() != nullptr ||
        gtk_widget_get_toplevel(back) != GTK_WIDGET(window->gobj()) ||
        !gtk_widget_is_drawable(back) || !gtk_widget_is_sensitive(back)) {
        return;
    }
    gtk_widget_grab_focus(back);
}

void PaletteHost::finishClose() {
    pendingClose_ = {};
    std::vector<Closing> gone = std::exchange(closing_, {});
    for (Closing& closed : gone) {
        takeOut(*closed.sheet);
        closed.sheet.reset();
    }
    if (!sheet_) {
        takeOut(scrim_);
    }
    // Last: a callback may open the next sheet.
    for (Closing& closed : gone) {
        if (closed.closed) {
            closed.closed();
        }
    }
}

}  // namespace kestrova::search
