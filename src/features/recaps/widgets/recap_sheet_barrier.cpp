#include "features/recaps/widgets/recap_sheet_barrier.h"

#include <gdk/gdkkeysyms.h>
#include <glibmm/main.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <vector>

namespace kestrova::recaps::ui {

RecapSheetBarrier::RecapSheetBarrier(Gtk::Overlay& host, ProviderContainer& container,
                                     RecapCardModel card, RecapCardSheetOptions options)
    : host_(host) {
    set_name("RecapSheetBarrier");
    set_visible_window(true);
    set_app_paintable(true);
    set_can_focus(true);
    set_halign(Gtk::ALIGN_FILL);
    set_valign(Gtk::ALIGN_FILL);
    add_events(Gdk::BUTTON_PRESS_MASK | Gdk::KEY_PRESS_MASK);
    if (options.windowHeight <= 0) {
        options.windowHeight = host.get_allocated_height();
    }
    sheet_ =
        Gtk::manage(new RecapCardSheet(container, std::move(card), options, [this] { close(); }));
    sheet_->set_halign(Gtk::ALIGN_CENTER);
    sheet_->set_valign(Gtk::ALIGN_END);
    add(*sheet_);
    fit(host.get_allocated_width(), host.get_allocated_height());

    host.add_overlay(*this);
    host.reorder_overlay(*this, 0);
    // The window may change size while the sheet is open: its frame follows, after the layout.
    hostSize_ = host.signal_size_allocate().connect([this](Gtk::Allocation& a) {
        if (a.get_width() == fittedWidth_ && a.get_height() == fittedHeight_) {
            return;
        }
        refit_.disconnect();
        refit_ = Glib::signal_idle().connect([this] {
            fit(host_.get_allocated_width(), host_.get_allocated_height());
            return false;
        });
    });
    if (auto* window = dynamic_cast<Gtk::Window*>(host.get_toplevel())) {
        focusWatch_ = window->signal_set_focus().connect(
            [this](Gtk::Widget* focus) { keepFocusInside(focus); });
    }
    show_all();
    sheet_->doneButton()->grab_focus();
}

RecapSheetBarrier::~RecapSheetBarrier() {
    keepTakenFrom(nullptr);
    hostSize_.disconnect();
    focusWatch_.disconnect();
    refit_.disconnect();
    if (!closed_.isCompleted()) {
        closed_.complete();
    }
}

Gtk::Overlay* RecapSheetBarrier::hostFor(Gtk::Widget& context) {
    Gtk::Overlay* outermost = nullptr;
    for (Gtk::Widget* w = &context; w != nullptr; w = w->get_parent()) {
        if (auto* overlay = dynamic_cast<Gtk::Overlay*>(w)) {
            outermost = overlay;
        }
    }
    return outermost;
}

void RecapSheetBarrier::fit(int width, int height) {
    if (width <= 1 || height <= 1) {
        width = 1280;
        height = 800;
    }
    fittedWidth_ = width;
    fittedHeight_ = height;
    frame_ = recapSheetFrame(sheet_->card().periodType == RecapPeriodType::day, width, height);
    const int side = frame_.dialog ? 16 : 0;
    const double wide = frame_.maxWidth > 0 ? std::min(frame_.maxWidth, width - 2.0 * side) : width;
    // The sheet takes its natural height between the minimum and what the insets leave; the
    // overlay clamps it to the window, and its content scrolls beyond.
    sheet_->set_margin_start(side);
    sheet_->set_margin_end(side);
    sheet_->set_margin_top(static_cast<int>(frame_.topInset));
    sheet_->set_margin_bottom(static_cast<int>(frame_.bottomInset));
    sheet_->set_size_request(static_cast<int>(wide), static_cast<int>(frame_.minHeight));
}

void RecapSheetBarrier::close() {
    if (closing_) {
        return;
    }
    closing_ = true;
    // Not from inside the sheet's own handler: leaving the overlay destroys the sheet.
    Glib::signal_idle().connect_once(sigc::track_obj(
        [this] {
            focusWatch_.disconnect();
            auto* window = dynamic_cast<Gtk::Window*>(get_toplevel());
            Gtk::Widget* focus = window != nullptr ? window->get_focus() : nullptr;
            if (handBack_ && takenFrom_ != nullptr && focus != nullptr &&
                focus->is_ancestor(*this) &&
                gtk_widget_get_toplevel(takenFrom_) == GTK_WIDGET(window->gobj()) &&
                gtk_widget_is_drawable(takenFrom_)) {
                gtk_widget_grab_focus(takenFrom_);
            }
            closed_.complete();
            static_cast<Gtk::Container&>(host_).remove(*this);  // managed: this ends here
        },
        *this));
}

void RecapSheetBarrier::closeWithOpener() {
    handBack_ = true;
    close();
}

void RecapSheetBarrier::keepTakenFrom(GtkWidget* widget) {
    if (takenFrom_ != nullptr) {
        g_object_remove_weak_pointer(G_OBJECT(takenFrom_),
                                     reinterpret_cast<gpointer*>(&takenFrom_));
    }
    takenFrom_ = widget;
    if (takenFrom_ != nullptr) {
        g_object_add_weak_pointer(G_OBJECT(takenFrom_), reinterpret_cast<gpointer*>(&takenFrom_));
    }
}

bool RecapSheetBarrier::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    cr->set_source_rgba(0, 0, 0, kRecapBarrierOpacity);
    cr->paint();
    return Gtk::EventBox::on_draw(cr);
}

bool RecapSheetBarrier::on_button_press_event(GdkEventButton* event) {
    // Presses inside the sheet that its controls did not take reach here too: only the
    // barrier's own area closes.
    // The sheet's allocation is in the barrier window's coordinates.
    const Gtk::Allocation a = sheet_->get_allocation();
    int originX = 0, originY = 0;
    get_window()->get_origin(originX, originY);
    const double localX = event->x_root - originX;
    const double localY = event->y_root - originY;
    const bool inside = localX >= a.get_x() && localX < a.get_x() + a.get_width() &&
                        localY >= a.get_y() && localY < a.get_y() + a.get_height();
    if (!inside && event->button == 1) {
        close();
        return true;
    }
    return Gtk::EventBox::on_button_press_event(event);
}

bool RecapSheetBarrier::on_key_press_event(GdkEventKey* event) {
    if (event->keyval == GDK_KEY_Escape) {
        close();
        return true;
    }
    return Gtk::EventBox::on_key_press_event(event);
}

void RecapSheetBarrier::keepFocusInside(Gtk::Widget* focus) {
    if (closing_ || focus == nullptr) {
        return;
    }
    // The host's child holding the focus: this sheet, the dimmed page (the main child or a
    // layer under the sheet), or a layer over it, such as a finder opened over the card, which
    // keeps the keyboard.
    Gtk::Widget* layer = focus;
    while (layer != nullptr && layer->get_parent() != &host_) {
        layer = layer->get_parent();
    }
    if (layer == this) {
        return;
    }
    if (layer != nullptr && layer != host_.get_child()) {
        const std::vector<Gtk::Widget*> order = host_.get_children();
        if (std::find(std::find(order.begin(), order.end(), this), order.end(), layer) !=
            order.end()) {
            return;
        }
    }
    // Tab must not walk to the dimmed page: the focus comes back to the sheet.
    keepTakenFrom(focus->gobj());
    Glib::signal_idle().connect_once(sigc::track_obj(
        [this] {
            if (!closing_) {
                sheet_->doneButton()->grab_focus();
            }
        },
        *this));
}

}  // namespace kestrova::recaps::ui
