/*
 * Draws the festive parts of the settings page with gtkmm 3 and cairomm. The card keeps its state
 * in members; its update rewrites the stage text and accessible name and queues both drawing
 * areas, whose draw handlers read that state. The colour dialog returns at once and answers
 * through a callback. The bat waits for an idle turn and, where given, the preferences, records
 * the year, then lets a frame tick queue redraws while on_draw works out the picture from the
 * elapsed time. Its deferred start checks a weak token first, since the widget may be gone by
 * then.
 */
#include "features/festive/widgets/friendship_widgets.h"

#include <gtkmm/button.h>
#include <gtkmm/dialog.h>
#include <gtkmm/scrolledwindow.h>

#include <chrono>
#include <cmath>

#include "core/prefs/preferences_store.h"
#include "design/motion/easing.h"
#include "design/widgets/cairo_effects.h"
#include "features/festive/settings_bat_frame.h"
#include "features/festive/widgets/bat_figures.h"
#include "features/festive/widgets/cat_figure.h"
#include "features/festive/widgets/festive_bat_host.h"

namespace kestrova::festive {

namespace {

namespace cairo = design::cairo;

// The outline lies on a 24 by 24 grid that is scaled to `size`, and the stroke scales with it: at
// size 16 the line of 2 units comes out 1.33 wide. `size` must not be zero, as cairo refuses a
// scale it cannot invert.
void heart(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double size, bool filled,
           Argb color) {
    cr->save();
    cr->translate(x, y);
    cr->scale(size / 24, size / 24);
    cr->move_to(12, 21);
    cr->curve_to(5, 15, 2, 11.5, 2, 8);
    cr->curve_to(2, 5, 4.5, 3, 7, 3);
    cr->curve_to(9, 3, 11, 4.5, 12, 6.5);
    cr->curve_to(13, 4.5, 15, 3, 17, 3);
    cr->curve_to(19.5, 3, 22, 5, 22, 8);
    cr->curve_to(22, 11.5, 19, 15, 12, 21);
    cr->close_path();
    cairo::setColor(cr, color);
    if (filled) {
        cr->fill();
    } else {
        cr->set_line_width(2);
        cr->stroke();
    }
    cr->restore();
}

// Steady time, not wall time, so setting the system clock during a flight neither skips nor
// stretches it. The value has meaning only as a difference between two readings.
std::int64_t steadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

// Holds `theme` by reference, so the theme must outlive the card. The heart count is stored as
// given and brought into range by the `update` call at the end, which also sets the first stage
// text and accessible name.
CompanionFriendshipCard::CompanionFriendshipCard(FestiveCompanion companion, int hearts,
                                                 std::optional<Argb> batColor, CatCoat coat,
                                                 const design::AppThemeData& theme)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12),
      companion_(companion),
      hearts_(hearts),
      batColor_(batColor),
      coat_(coat),
      theme_(theme) {
    get_style_context()->add_class("festive-friendship-card");
    set_border_width(12);
    figure_.set_size_request(64, 48);
    figure_.signal_draw().connect([this](const Cairo::RefPtr<Cairo::Context>& cr) {
        paintFigure(cr);
        return true;
    });
    // Three hearts of 16, two gaps of 2 and 18 for the lock make 70. That matches paintHearts,
    // where the lock body ends at 58 + 2 + 10 = 70; change the two together.
    heartRow_.set_size_request(3 * 16 + 2 * 2 + 18, 16);
    heartRow_.signal_draw().connect([this](const Cairo::RefPtr<Cairo::Context>& cr) {
        paintHearts(cr);
        return true;
    });
    title_.set_text(companion == FestiveCompanion::bat ? "Bat" : "Cat");
    title_.get_style_context()->add_class("title");
    titleRow_.pack_start(title_, Gtk::PACK_SHRINK);
    titleRow_.pack_start(heartRow_, Gtk::PACK_SHRINK);
    stage_.set_xalign(0);
    stage_.set_line_wrap(true);
    stage_.get_style_context()->add_class("dim-label");
    text_.pack_start(titleRow_, Gtk::PACK_SHRINK);
    text_.pack_start(stage_, Gtk::PACK_SHRINK);
    pack_start(figure_, Gtk::PACK_SHRINK);
    pack_start(text_, Gtk::PACK_EXPAND_WIDGET);
    update(hearts, batColor, coat);
    show_all();
}

void CompanionFriendshipCard::update(int hearts, std::optional<Argb> batColor, CatCoat coat) {
    // Everything below relies on 0 to 3: a count of 5 becomes 3, and without the clamp the
    // figure's opacity would leave the range 0.3 to 1.
    hearts_ = std::clamp(hearts, 0, 3);
    batColor_ = batColor;
    coat_ = coat;
    stage_.set_text(std::string(friendshipStageText(companion_, hearts_)));
    if (auto accessible = get_accessible()) {
        accessible->set_name(accessibleLabel());
    }
    figure_.queue_draw();
    heartRow_.queue_draw();
}

std::string CompanionFriendshipCard::accessibleLabel() const {
    return friendshipCardLabel(companion_, hearts_);
}

void CompanionFriendshipCard::paintFigure(const Cairo::RefPtr<Cairo::Context>& cr) {
    const bool friend_ = hearts_ >= 3;
    // The figure goes into a group so that it fades as one picture; painting its parts
    // translucently would let overlapping shapes show through each other. Popping the group also
    // undoes the translate made inside it.
    cr->push_group();
    if (companion_ == FestiveCompanion::cat) {
        CatPainter p;
        p.pose = hearts_ > 0 ? CatPose::sit : CatPose::sleep;
        p.coat = coat_;
        p.happy = friend_;
        p.rimColor = coatOutline(coat_, theme_.isDark());
        // Centres the 56 by 44 cat in the 64 by 48 area: 4 left and right, 2 above and below.
        cr->translate(4, 2);
        p.paint(cr, 56, 44);
    } else {
        HangingBatPainter p;
        p.color = theme_.isDark() ? 0xFF4A3D5C : 0xFF15111C;
        // The chosen colour shows from the third heart on; before that the bat keeps the theme's
        // default although `batColor_` is already stored.
        p.customColor = friend_ ? batColor_ : std::nullopt;
        p.eyesClosed = hearts_ == 0;
        p.happy = friend_;
        cr->translate(20, 7);
        p.paint(cr, 24, 33);
    }
    cr->pop_group_to_source();
    // Gives 0.3, 0.53, 0.77 and 1 for 0 to 3 hearts. The product is a double before the division,
    // so no integer division cuts it short.
    cr->paint_with_alpha(0.3 + 0.7 * hearts_ / 3.0);
}

void CompanionFriendshipCard::paintHearts(const Cairo::RefPtr<Cairo::Context>& cr) {
    const Argb muted = theme_.scheme.onSurfaceVariantOrOnSurface();
    for (int i = 0; i < 3; ++i) {
        const bool filled = i < hearts_;
        heart(cr, i * 18, 0, 16, filled, filled ? 0xFFE5577A : muted);
    }
    if (hearts_ < 3) {
        // A small lock after the hearts until the third.
        const double x = 3 * 18 + 4;
        cairo::setColor(cr, muted);
        cr->rectangle(x + 2, 7, 10, 7);
        cr->fill();
        cr->set_line_width(1.6);
        cr->begin_new_sub_path();
        // With y pointing down, the angles from pi to 2 pi run over the top, which makes the
        // shackle standing on the lock body.
        cr->arc(x + 7, 7, 3.2, M_PI, 2 * M_PI);
        cr->stroke();
    }
}

void showColourDialog(Gtk::Window* parent, const std::string& title, Argb initial,
                      std::function<void(std::optional<Argb>)> done) {
    // The dialog owns itself until it answers; the holder lets it go after its response.
    auto holder =
        std::make_shared<std::unique_ptr<Gtk::Dialog>>(std::make_unique<Gtk::Dialog>(title, true));
    // The response handler holds the holder, the holder owns the dialog and the dialog owns the
    // handler. This cycle keeps the dialog alive after the function returns, until the handler's
    // idle callback breaks it.
    Gtk::Dialog* dialog = holder->get();
    if (parent != nullptr) {
        dialog->set_transient_for(*parent);
    }
    // gtkmm 3 has no wrapper for the chooser widget itself: the C widget, managed by its parent.
    GtkWidget* raw = gtk_color_chooser_widget_new();
    gtk_color_chooser_set_use_alpha(GTK_COLOR_CHOOSER(raw), FALSE);
    g_object_set(raw, "show-editor", TRUE, nullptr);  // the area and hue slider, not the palette
    // The alpha byte of `initial` is dropped, and the answer below is put together fully opaque.
    const GdkRGBA rgba{((initial >> 16) & 0xFF) / 255.0, ((initial >> 8) & 0xFF) / 255.0,
                       (initial & 0xFF) / 255.0, 1.0};
    gtk_color_chooser_set_rgba(GTK_COLOR_CHOOSER(raw), &rgba);
    Gtk::Widget* chooser = Gtk::manage(Glib::wrap(raw));
    chooser->set_size_request(300, 225);
    auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller->set_propagate_natural_height(true);
    scroller->add(*chooser);
    scroller->set_border_width(24);
    dialog->get_content_area()->pack_start(*scroller, Gtk::PACK_EXPAND_WIDGET);
    dialog->add_button("Cancel", Gtk::RESPONSE_CANCEL);
    dialog->add_button("Select", Gtk::RESPONSE_OK);
    // The 300 wide chooser plus the scroller's border of 24 on both sides gives 348; the height of
    // -1 leaves it to the content.
    dialog->set_default_size(std::min(900, 300 + 48), -1);
    dialog->signal_response().connect(
        [holder, dialog, chooser, done = std::move(done)](int response) {
            // Stays empty for every response but Select, so closing the window counts as a cancel.
            std::optional<Argb> chosen;
            if (response == Gtk::RESPONSE_OK) {
                GdkRGBA c{};
                gtk_color_chooser_get_rgba(GTK_COLOR_CHOOSER(chooser->gobj()), &c);
                // Rounds because a channel such as 127 / 255.0 * 255 may land just under 127, and
                // plain truncation would then shift the colour by one.
                chosen = 0xFF000000U | (static_cast<Argb>(std::lround(c.red * 255)) << 16) |
                         (static_cast<Argb>(std::lround(c.green * 255)) << 8) |
                         static_cast<Argb>(std::lround(c.blue * 255));
            }
            dialog->hide();
            done(chosen);
            // The dialog is still emitting its response signal here, and this lambda belongs to
            // it. Destroying it waits for an idle turn, with the captured holder keeping the
            // pointer until then.
            Glib::signal_idle().connect_once([holder] { holder->reset(); });
        });
    dialog->show_all();
}

void paintFriendsForGood(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y,
                         double progress, Argb container, Argb text) {
    const double p = std::clamp(progress, 0.0, 1.0);
    // The spring takes the first 30 percent of the run. At p = 0.045, e is 0.15 and the elastic
    // term 1.35, so the scale peaks near 1.14 before it settles at 1.
    const double e = std::min(p / 0.3, 1.0);
    // Elastic out: springs past full size and settles.
    const double elastic =
        e <= 0   ? 0
        : e >= 1 ? 1
                 : std::pow(2, -10 * e) * std::sin((e * 10 - 0.75) * (2 * M_PI / 3)) + 1;
    const double scale = 0.6 + 0.4 * elastic;
    // Opaque for three quarters of the run, then linear to nothing: p = 0.875 gives 0.5.
    const double opacity = p < 0.75 ? 1 : 1 - (p - 0.75) / 0.25;
    const double w = 160, h = 32;
    // Centred on x and rising by 22 in all: with y = 200 the top edge moves from 142 to 120.
    const double left = x - 80, top = y - 58 - 22 * p;
    cr->save();
    // Moves the origin to the badge's centre, so that it turns and grows about its middle; the
    // later translate returns to the top left corner for drawing. The tilt stays within 0.04
    // radians and is zero at both ends of the run.
    cr->translate(left + w / 2, top + h / 2);
    cr->rotate(0.04 * std::sin(3 * M_PI * p));
    cr->scale(scale, scale);
    cr->translate(-w / 2, -h / 2);
    cr->push_group();
    design::cairo::boxShadow(cr, 0, 0, w, h, 16, 0x33000000, 0, 3, 8, 0);
    cr->begin_new_path();
    // Two half circles of radius h / 2; cairo joins them with the top edge by itself, and
    // close_path adds the bottom one.
    cr->arc(16, 16, 16, M_PI / 2, 3 * M_PI / 2);
    cr->arc(w - 16, 16, 16, -M_PI / 2, M_PI / 2);
    cr->close_path();
    cairo::setColor(cr, container);
    cr->fill();
    cr->select_font_face("Sans", Cairo::FONT_SLANT_NORMAL, Cairo::FONT_WEIGHT_BOLD);
    cr->set_font_size(13);
    Cairo::TextExtents ext;
    const std::string label(kFriendsForGood);
    cr->get_text_extents(label, ext);
    // Subtracting the bearings centres the ink itself, since show_text starts from the baseline
    // origin and not from the top left of the glyphs.
    cr->move_to((w - ext.width) / 2 - ext.x_bearing, (h - ext.height) / 2 - ext.y_bearing);
    cairo::setColor(cr, text);
    cr->show_text(label);
    cr->pop_group_to_source();
    cr->paint_with_alpha(std::max(0.0, opacity));
    cr->restore();
}

// The year is not part of the key but its value, so an event keeps one entry that a later year
// overwrites.
std::string settingsBatKey(std::string_view eventId) {
    return "festive_announced_" + std::string(eventId) + "_v1";
}

namespace {

// Waits for the user's preferences, then decides the visit if the bat is still there.
Task<void> afterPreferences(std::function<Task<void>()> loaded, std::weak_ptr<bool> alive,
                            std::function<void()> decide) {
    try {
        // `loaded` is a by-value parameter and thus lives in the coroutine frame, so the callable
        // stays valid during the wait.
        auto loading = loaded();
        co_await std::move(loading);
    } catch (...) {
        co_return;  // no preferences: no visit
    }
    // The widget may have been destroyed during the wait, and `decide` captures it as a bare
    // pointer.
    if (!alive.expired()) {
        decide();
    }
}

}  // namespace

SettingsBat::SettingsBat(SettingsBatDeps deps) : deps_(std::move(deps)) {
    set_name("settings-bat");
    set_size_request(-1, 220);
    set_can_focus(false);
    // After the first frame: the page is shown.
    Glib::signal_idle().connect_once([this, alive = std::weak_ptr<bool>(alive_)] {
        if (alive.expired()) {
            return;
        }
        if (!deps_.preferencesLoaded) {
            maybeFly();
            return;
        }
        spawn(afterPreferences(deps_.preferencesLoaded, alive, [this] { maybeFly(); }),
              "settings bat");
    });
}

SettingsBat::~SettingsBat() {
    *alive_ = false;
    // Drops the one strong reference, which makes the weak copies in the idle callback and the
    // waiting coroutine expire.
    alive_.reset();
    if (tick_ != 0) {
        remove_tick_callback(tick_);
    }
}

void SettingsBat::on_realize() {
    Gtk::DrawingArea::on_realize();
    // The band lies over the top of the settings body: its own window would take the clicks
    // and the pointer meant for the rows below it (the overlay's pass-through covers only the
    // window the overlay makes for it).
    get_window()->set_pass_through(true);
}

void SettingsBat::maybeFly() {
    const Festive festive = deps_.festive();
    const bool reduced = deps_.reducedMotion ? deps_.reducedMotion() : festiveReducedMotion();
    if (!festive.enabled || festive.visitor() != FestiveVisitor::bat || reduced || !deps_.prefs) {
        return;
    }
    const int year = deps_.now().year;
    const std::string key = settingsBatKey(*festive.eventId);
    // getInt yields an optional: a missing key passes this check and the next one, and an older
    // year differs from `year`, so both lead to a flight.
    if (deps_.prefs->containsKey(key) && !deps_.prefs->getInt(key)) {
        return;  // another kind of value under the key: stay away, write nothing
    }
    if (deps_.prefs->getInt(key) == year) {
        return;
    }
    // Stored before the first frame, so leaving the page halfway still uses up this year's visit.
    deps_.prefs->setInt(key, year);
    startMs_ = steadyMs();
    tick_ = add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>&) {
        // Queued before the end check, so one more draw follows the last tick; it finds `startMs_`
        // at -1 and paints nothing, which clears the bat away.
        queue_draw();
        if (steadyMs() - startMs_ >= 4200) {
            startMs_ = -1;
            tick_ = 0;
            return false;
        }
        return true;
    });
}

// Skips the checks of maybeFly and writes no preference. The fixed time wins over the running
// clock from then on, while `shown` still reports the clock alone.
void SettingsBat::showAt(double seconds) {
    fixedSeconds_ = seconds;
    queue_draw();
}

bool SettingsBat::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    double v = 0;
    if (fixedSeconds_) {
        v = *fixedSeconds_;
    } else if (startMs_ >= 0) {
        v = (steadyMs() - startMs_) / 1000.0;
    } else {
        return true;
    }
    const Festive festive = deps_.festive();
    const Argb color = settingsBatColor(deps_.dark);
    const std::optional<Argb> custom = festive.batCompanion ? festive.batColor : std::nullopt;
    const BatFrame f = settingsBatFrame(v, get_width());
    cr->save();
    if (!f.flying) {
        HangingBatPainter p;
        p.color = color;
        p.customColor = custom;
        p.eyesClosed = f.eyesClosed;
        // Puts the origin at the middle of the bat's top edge, so it swings from the point where
        // it hangs.
        cr->translate(f.x + f.width / 2, f.y);
        cr->rotate(f.angle);
        cr->translate(-f.width / 2, 0);
        p.paint(cr, f.width, f.height);
        cr->restore();
        return true;
    }
    // Wings and body overlap, so the flying bat is grouped and faded as a whole.
    cr->push_group();
    cr->translate(f.x, f.y);
    FlyingBatPainter{f.wingPhase, color, custom}.paint(cr, f.width, f.height);
    cr->pop_group_to_source();
    cr->paint_with_alpha(f.opacity);
    cr->restore();
    return true;
}

}  // namespace kestrova::festive
