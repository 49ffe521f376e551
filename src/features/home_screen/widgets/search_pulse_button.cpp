/*
 * Holds two search glyphs side by side and shows one of them, depending on the theme. pulse()
 * records a start time and installs a frame callback; each frame takes the factor from iconScale()
 * at the current motion clock time, hands it to the glass glyph and queues a redraw, until the
 * pulse is over and the callback removes itself. The plain glyph is not told its factor: onDraw()
 * asks for it while drawing.
 */
#include "features/home_screen/widgets/search_pulse_button.h"

#include <gdkmm/general.h>
#include <gtkmm/icontheme.h>

#include <cmath>

#include "design/motion/motion_clock.h"
#include "design/widgets/theme_runtime.h"

namespace kestrova::home {
namespace {

constexpr int kGlyph = 16;
constexpr int kBox = 20;       // room for the grown glyph
constexpr int kGlassBox = 27;  // the glass glyph is 24, grown 1.12

}  // namespace

SearchPulseButton::SearchPulseButton() {
    set_name("home-header-search-button");
    set_relief(Gtk::RELIEF_NONE);
    get_style_context()->add_class("flat");
    glyph_.set_size_request(kBox, kBox);
    glyph_.signal_draw().connect(sigc::mem_fun(*this, &SearchPulseButton::onDraw), false);
    ruror_.set_size_request(kGlassBox, kGlassBox);
    glyphs_.pack_start(glyph_, Gtk::PACK_SHRINK);
    glyphs_.pack_start(ruror_, Gtk::PACK_SHRINK);
    // A show_all() on a parent would otherwise reveal both glyphs; applyTheme() decides which one
    // shows.
    glyph_.set_no_show_all(true);
    ruror_.set_no_show_all(true);
    add(glyphs_);
    glyphs_.show();
    applyTheme();
    themeChanged_ =
        design::ThemeRuntime::instance().signalChanged().connect([this] { applyTheme(); });
}

void SearchPulseButton::applyTheme() {
    // Ink themes keep the plain glyph in their text colour; the others the glass one.
    const bool ink = design::ThemeRuntime::instance().drawn().ink.has_value();
    glyph_.set_visible(ink);
    ruror_.set_visible(!ink);
}

SearchPulseButton::~SearchPulseButton() {
    themeChanged_.disconnect();
    // A glyph already destroyed with its window took its tick callback along.
    if (tick_ != 0 && glyphs_.gobj() != nullptr) {
        gtk_widget_remove_tick_callback(GTK_WIDGET(glyphs_.gobj()), tick_);
    }
}

double SearchPulseButton::nowMs() {
    // The motion clock, so a test holding it sees the pulse at the moment it means.
    return static_cast<double>(design::motionNowUs()) / 1000.0;
}

double SearchPulseButton::iconScale() const {
    return pulse_.scale(nowMs());
}

void SearchPulseButton::pulse() {
    pulse_.start(nowMs());
    ruror_.setScale(iconScale());
    glyphs_.queue_draw();
    // A pulse started during another only resets the start time. The running callback picks it up,
    // so there is at most one callback.
    if (tick_ != 0) {
        return;
    }
    tick_ = gtk_widget_add_tick_callback(
        GTK_WIDGET(glyphs_.gobj()),
        [](GtkWidget* widget, GdkFrameClock*, gpointer data) -> gboolean {
            auto* self = static_cast<SearchPulseButton*>(data);
            gtk_widget_queue_draw(widget);
            self->ruror_.setScale(self->iconScale());
            if (self->pulse_.animating(nowMs())) {
                return G_SOURCE_CONTINUE;
            }
            // The redraw queued above gives the plain glyph a frame after the pulse has ended.
            // Clearing tick_ lets the next pulse() install a callback and keeps the destructor
            // from removing one that is already gone.
            self->ruror_.setScale(1);
            self->tick_ = 0;
            return G_SOURCE_REMOVE;
        },
        this, nullptr);
}

bool SearchPulseButton::onDraw(const Cairo::RefPtr<Cairo::Context>& cr) {
    const double scale = iconScale();
    // The icon is loaded at its grown size rather than stretched: at 1.12, 16 becomes 17.92 and
    // rounds to 18, which fits in kBox.
    const int size = static_cast<int>(std::lround(kGlyph * scale));
    auto context = glyph_.get_style_context();
    Gtk::IconInfo info = Gtk::IconTheme::get_default()->lookup_icon("system-search-symbolic", size,
                                                                    Gtk::ICON_LOOKUP_FORCE_SIZE);
    if (!info) {
        return true;
    }
    bool symbolic = false;
    Glib::RefPtr<Gdk::Pixbuf> icon = info.load_symbolic(context, symbolic);
    if (!icon) {
        return true;
    }
    const double x = (glyph_.get_allocated_width() - icon->get_width()) / 2.0;
    const double y = (glyph_.get_allocated_height() - icon->get_height()) / 2.0;
    Gdk::Cairo::set_source_pixbuf(cr, icon, x, y);
    cr->paint();
    return true;
}

}  // namespace kestrova::home
