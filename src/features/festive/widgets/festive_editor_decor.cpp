#include "features/festive/widgets/festive_editor_decor.h"

#include <gdk/gdkkeysyms.h>

#include <glibmm/main.h>
#include <gtkmm/textview.h>

#include "design/widgets/drawing_layer.h"
#include "features/festive/widgets/festive_bat_host.h"
#include "features/festive/widgets/festive_figures.h"
#include "features/festive/widgets/festive_spots.h"

namespace kestrova::festive {

namespace {

// A key that changes text: a character, or one of the keys that delete or break a line. Only
// whether it edits is looked at; the key itself is not kept.
bool editingKey(guint keyval, GdkModifierType state) {
    if (state & (GDK_CONTROL_MASK | GDK_MOD1_MASK | GDK_SUPER_MASK)) {
        return false;
    }
    switch (keyval) {
        case GDK_KEY_BackSpace:
        case GDK_KEY_Delete:
        case GDK_KEY_Return:
        case GDK_KEY_KP_Enter:
            return true;
        default:
            return gdk_keyval_to_unicode(keyval) != 0;
    }
}

gboolean onToplevelKey(GtkWidget* toplevel, GdkEventKey* event, gpointer self) {
    auto* decor = static_cast<FestiveEditorDecor*>(self);
    GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(toplevel));
    if (focus == nullptr || !gtk_widget_is_ancestor(focus, GTK_WIDGET(decor->gobj()))) {
        return FALSE;
    }
    if (editingKey(event->keyval, static_cast<GdkModifierType>(event->state))) {
        decor->edited();
    }
    return FALSE;  // the page takes the key as always
}

// The ghost itself: drawn over the whole overlay, never taking the pointer.
class BooGhost : public Gtk::DrawingArea {
  public:
    BooGhost(double x, double y) : x_(x), y_(y) {
        set_has_window(false);
        start_ = g_get_monotonic_time();
        add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>&) {
            queue_draw();
            if (progress() < 1) {
                return true;
            }
            // Out of the overlay once this tick is over. Bound to this widget, the idle call is
            // dropped when the overlay took the ghost with it first.
            Glib::signal_idle().connect(sigc::mem_fun(*this, &BooGhost::leave));
            return false;
        });
    }
    double progress() const {
        return static_cast<double>(g_get_monotonic_time() - start_) / (kBooGhostMs * 1000.0);
    }

  protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
        const BooGhostFrame f = booGhostFrame(progress(), x_, y_);
        cr->save();
        cr->translate(f.x, f.y);
        GhostPainter{std::clamp(progress(), 0.0, 1.0), f.opacity}.paint(cr, kBooGhostWidth,
                                                                        kBooGhostHeight);
        cr->restore();
        return true;
    }

  private:
    bool leave() {
        if (auto* parent = get_parent()) {
            parent->remove(*this);  // the overlay's own: removing it deletes it
        }
        return false;
    }

    double x_, y_;
    gint64 start_ = 0;
};

}  // namespace

FestiveEditorDecor::FestiveEditorDecor() {
    add_overlay(cobwebs_);
    set_overlay_pass_through(cobwebs_, true);
    perch_.set_size_request(-1, 2);
    perch_.set_valign(Gtk::ALIGN_START);
    perch_.set_halign(Gtk::ALIGN_FILL);
    perch_.set_margin_start(24);
    perch_.set_margin_end(24);
    add_overlay(perch_);
    set_overlay_pass_through(perch_, true);
    registerBatPerch(perch_, BatPerchKind::hangBelow);
    cobwebs_.show();
    perch_.show();
    // Files and notes dragged onto the page reach it through the webs.
    design::stepAsideFromDrags(cobwebs_);
    // Keys are seen at the window, before the page's text view takes them.
    hooks_.emplace(*this, [this](GtkWidget* window) {
        return std::vector<gulong>{
            g_signal_connect(window, "key-press-event", G_CALLBACK(onToplevelKey), this)};
    });
}

FestiveEditorDecor::~FestiveEditorDecor() {
    *alive_ = false;
    hooks_.reset();
}

void FestiveEditorDecor::noteLoaded(std::int64_t thoughtId, int level) {
    if (thoughtId_ == thoughtId) {
        return;
    }
    thoughtId_ = thoughtId;
    cobwebs_.setLevel(level, thoughtId);
}

void FestiveEditorDecor::edited() {
    if (cobwebs_.level() != 0) {
        cobwebs_.setLevel(0, thoughtId_.value_or(0));
    }
}

void showBooGhost(Gtk::Overlay& overlay, double x, double y) {
    if (festiveReducedMotion()) {
        return;
    }
    auto* ghost = Gtk::make_managed<BooGhost>(x, y);  // goes by itself once it has risen
    overlay.add_overlay(*ghost);
    overlay.set_overlay_pass_through(*ghost, true);
    ghost->show();
}

}  // namespace kestrova::festive
