/*
 * Puts up a short-lived message card on a window's overlay, animates it, and takes it down by
 * timer, swipe or callback. The constructor builds the widgets and starts a tick callback, which
 * turns elapsed time into opacity and slide. The overlay then calls placement() to turn the slide
 * and any drag into a rectangle. The life span is counted from the first painted frame, so the
 * after-paint handler sets shownAt_ and restarts the timer. The endings go through dismiss(),
 * which hands the card back to the overlay to be freed later.
 */
#include "app/frame/ui/custom_snackbar.h"

#include <glibmm/main.h>
#include <glibmm/markup.h>

#include <algorithm>

#include <fmt/format.h>

#include "design/motion/motion_clock.h"
#include "design/theme/type_scale.h"
#include "design/widgets/cairo_effects.h"
#include "design/widgets/theme_runtime.h"

namespace kestrova::app {
namespace {

// Three decimals keep the opacity as a CSS fraction: an opacity of 0.5 is written as 0.500.
std::string css(design::Argb c) {
    return fmt::format("rgba({},{},{},{:.3f})", design::redOf(c), design::greenOf(c),
                       design::blueOf(c), design::opacityOf(c));
}

// Drops the opacity, so a caller that needs it passes it on separately, as the markup's alpha
// does.
std::string hex(design::Argb c) {
    return fmt::format("#{:02x}{:02x}{:02x}", design::redOf(c), design::greenOf(c),
                       design::blueOf(c));
}

}  // namespace

void showCustomSnackbar(Gtk::Widget& context, const std::string& message, SnackbarOptions options) {
    GlobalOverlay* overlay = GlobalOverlay::of(context);
    if (overlay == nullptr) {
        return;  // no window to show it in: nothing is shown and nothing is reported
    }
    auto card = std::make_unique<CustomSnackbar>(*overlay, message, std::move(options));
    // Taken before the move empties `card`. The pointer stays good inside the placement rule
    // because the overlay drops that rule when it removes the card.
    CustomSnackbar* raw = card.get();
    overlay->addFloating(
        std::move(card), [raw](int width, int height) { return raw->placement(width, height); },
        /*passThrough=*/false);
}

CustomSnackbar::CustomSnackbar(GlobalOverlay& overlay, std::string message, SnackbarOptions options)
    : overlay_(overlay), message_(std::move(message)), options_(std::move(options)) {
    set_visible_window(false);
    set_app_paintable(true);
    get_style_context()->add_class("kestrova-snackbar");
    // The outer part of each margin is the shadow's room, the last 10 px are the card's inner
    // padding. on_draw paints the card between the two, so these margins and its insets must
    // change together.
    row_.set_margin_start(kPad + 10);
    row_.set_margin_end(kPad + 10);
    row_.set_margin_top(kPad + 10);
    row_.set_margin_bottom(kPadBottom + 10);
    add(row_);

    icon_.set_from_icon_name(snackbarIconName(options_), Gtk::ICON_SIZE_BUTTON);
    icon_.set_pixel_size(18);
    icon_.set_size_request(34, 34);
    icon_.set_valign(Gtk::ALIGN_CENTER);
    row_.pack_start(icon_, Gtk::PACK_SHRINK);

    text_.set_line_wrap(true);
    text_.set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
    text_.set_max_width_chars(44);
    text_.set_xalign(0);
    text_.set_valign(Gtk::ALIGN_CENTER);
    text_.set_track_visited_links(false);
    // Connected ahead of the default handler, and returning true ends the emission, so GTK never
    // tries to open the placeholder target "tap" as an address.
    text_.signal_activate_link().connect(
        [this](const Glib::ustring&) {
            runCallback(options_.onTappableTextPressed);
            return true;
        },
        false);
    row_.pack_start(text_, options_.fullWidth ? Gtk::PACK_EXPAND_WIDGET : Gtk::PACK_SHRINK);

    // Without a label the button is never packed, which matches actionButton() returning null.
    if (options_.actionLabel) {
        action_.set_label(*options_.actionLabel);
        action_.set_valign(Gtk::ALIGN_CENTER);
        action_.get_style_context()->add_class("kestrova-snackbar-action");
        action_.signal_clicked().connect([this] { runCallback(options_.onActionPressed); });
        row_.pack_start(action_, Gtk::PACK_SHRINK);
    }

    // Swiping the card upwards takes it away.
    swipe_ = Gtk::GestureDrag::create(*this);
    swipe_->signal_drag_update().connect([this](double, double dy) {
        // Upward movement has a negative dy: -30 lifts the card by 30, while +12 gives 0, so the
        // card can't be pulled down.
        dragUp_ = std::max(0.0, -dy);
        overlay_.relayout();
    });
    swipe_->signal_drag_end().connect([this](double, double) {
        // Measured without the shadow's room: an allocation 120 high holds a card of 120 - 24 - 36
        // = 60.
        const double cardHeight = get_allocated_height() - kPad - kPadBottom;
        if (snackbarSwipeDismisses(dragUp_, cardHeight)) {
            dismiss();
            return;
        }
        // A swipe that fell short puts the card back at its resting place.
        dragUp_ = 0;
        overlay_.relayout();
    });

    applyColors();
    // Keeps the card invisible until the first tick sets the opacity for its place in the
    // animation.
    set_opacity(0);
    show_all();
    tickId_ = add_tick_callback(sigc::mem_fun(*this, &CustomSnackbar::onTick));
    // The frame clock exists only once the widget is realized. The two zero checks keep a second
    // realize from adding another handler, or from watching again after the time has been set.
    signal_realize().connect([this] {
        paintClock_ = get_frame_clock();
        if (paintClock_ && shownAt_ == 0 && afterPaint_ == 0) {
            afterPaint_ = g_signal_connect_swapped(
                paintClock_->gobj(), "after-paint",
                G_CALLBACK(+[](CustomSnackbar* self) { self->onAfterPaint(); }), this);
        }
    });
    // Started again once the card is on screen (see onAfterPaint); this one only ends a card in
    // a window that never draws.
    startRemovalTimer();
}

// Runs after each frame until one counts. A frame that ends before the card is mapped and has a
// real size is passed over, and the handler stays connected for the next.
void CustomSnackbar::onAfterPaint() {
    if (removed_ || !get_mapped() || get_allocated_width() <= 1) {
        return;
    }
    // The card's time runs from the end of the first frame that painted it. The frame it came in
    // can be a long one (a pin re-sorting the list, an archive closing its tab): counted from that
    // frame's start, or from the call, the card lost that frame's length of its time on screen.
    shownAt_ = design::motionNowUs();
    stopWatchingPaint();
    startRemovalTimer();
}

// The handler holds a bare `this`, so it must be gone before the card is freed. Clearing both
// fields makes a second call harmless, which matters because dismiss() and the destructor each
// call it.
void CustomSnackbar::stopWatchingPaint() {
    if (afterPaint_ != 0 && paintClock_) {
        g_signal_handler_disconnect(paintClock_->gobj(), afterPaint_);
    }
    afterPaint_ = 0;
    paintClock_.reset();
}

void CustomSnackbar::startRemovalTimer() {
    // Drops the earlier timer first, so the restart after the first paint replaces it and the card
    // isn't ended by the older, shorter count.
    removalTimer_.disconnect();
    removalTimer_ = Glib::signal_timeout().connect(
        [this] {
            dismiss();
            return false;
        },
        static_cast<unsigned>(std::max<long long>(options_.duration.count(), 0)));
}

// Also covers a card freed with its overlay, which never went through dismiss().
CustomSnackbar::~CustomSnackbar() {
    removalTimer_.disconnect();
    stopWatchingPaint();
    if (tickId_ != 0) {
        remove_tick_callback(tickId_);
    }
}

void CustomSnackbar::dismiss() {
    if (removed_) {
        return;
    }
    // Set before anything else so that a callback, timer or swipe arriving later finds the card
    // already gone. The overlay frees the object on a later idle turn, so handlers still on the
    // stack can return through it.
    removed_ = true;
    removalTimer_.disconnect();
    stopWatchingPaint();
    if (tickId_ != 0) {
        remove_tick_callback(tickId_);
        tickId_ = 0;
    }
    overlay_.removeFloating(this);
}

// Passes the callback a function to call when its work is over, at once or later. Until then busy_
// swallows further presses, but the timer and a swipe can still take the card away. The weak
// pointer to alive_ turns a call made after the card was freed into a no-op. An empty callback
// just dismisses.
void CustomSnackbar::runCallback(const std::function<void(std::function<void()>)>& callback) {
    if (busy_ || removed_) {
        return;
    }
    // The card waits for the callback, then leaves if it is still shown.
    auto done = [alive = std::weak_ptr<char>(alive_), this] {
        if (!alive.expired()) {
            busy_ = false;
            dismiss();
        }
    };
    if (!callback) {
        done();
        return;
    }
    busy_ = true;
    callback(done);
}

void CustomSnackbar::applyColors() {
    const auto& theme = design::ThemeRuntime::instance().drawn();
    const auto colors = snackbarColors(theme.scheme, options_.isError);
    const auto& body = design::appTypeScaleRole(design::TextRole::bodyMedium);
    const auto& label = design::appTypeScaleRole(design::TextRole::labelLarge);

    // The message is escaped because an ampersand or angle bracket in it would be read as markup.
    // Pango takes the size in 1024ths of a point, so 14 becomes 14336.
    std::string markup = fmt::format(
        "<span foreground=\"{}\" alpha=\"{}%\" weight=\"600\" line_height=\"1.28\" "
        "size=\"{}\">{}",
        hex(colors.text), static_cast<int>(design::opacityOf(colors.text) * 100),
        static_cast<int>(body.size * PANGO_SCALE), Glib::Markup::escape_text(message_).raw());
    if (snackbarShowsTappableText(options_)) {
        const auto primary = theme.scheme.primary;
        markup += fmt::format(
            " <a href=\"tap\"><span foreground=\"{}\" weight=\"800\" underline=\"single\" "
            "underline_color=\"{}\">{}</span></a>.",
            hex(primary), hex(primary), Glib::Markup::escape_text(*options_.tappableText).raw());
    }
    markup += "</span>";
    text_.set_markup(markup);

    css_ = Gtk::CssProvider::create();
    css_->load_from_data(fmt::format(
        "image {{ color: {}; }}\n"
        "button.kestrova-snackbar-action {{ background-image: none; background-color: {}; "
        "color: {}; border: none; box-shadow: none; border-radius: 18px; min-height: 36px; "
        "padding: 0 14px; font-weight: 700; font-size: {}px; letter-spacing: 0.1px; }}\n",
        css(colors.icon), css(colors.actionBackground), css(colors.actionForeground), label.size));
    // A provider added to a style context applies to that widget alone, not to its children, so
    // the icon and the button each need it. The raised priority lets it win over application-wide
    // styles.
    for (Gtk::Widget* w :
         {static_cast<Gtk::Widget*>(&icon_), static_cast<Gtk::Widget*>(&action_)}) {
        w->get_style_context()->add_provider(css_, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
    }
}

// The overlay asks for this on each layout. Widths are worked out for the visible card, then the
// shadow's room is added back. In an overlay 1000 wide, a 400 wide card gets x = 300 - 24 = 276
// and an allocation of 448, so it is painted from 300 to 700. At full width x is -24, which puts
// the painted edge at 0.
Gdk::Rectangle CustomSnackbar::placement(int width, int height) {
    (void)height;
    int minimum = 0;
    int natural = 0;
    get_preferred_width(minimum, natural);
    const int pads = 2 * kPad;
    const double content =
        snackbarWidth(width, options_.fullWidth, static_cast<double>(natural - pads));
    // Never narrower than the contents' minimum, even if the width rule asks for less.
    const int cardWidth = std::max(static_cast<int>(content), minimum - pads);
    const int allocWidth = cardWidth + pads;
    int minHeight = 0;
    int natHeight = 0;
    get_preferred_height_for_width(allocWidth, minHeight, natHeight);
    const int x = options_.fullWidth ? -kPad : (width - cardWidth) / 2 - kPad;
    const double top = snackbarTop(0, options_.belowTopAppBar) + slide_ - dragUp_;
    return Gdk::Rectangle(x, static_cast<int>(top) - kPad, allocWidth, natHeight);
}

bool CustomSnackbar::onTick(const Glib::RefPtr<Gdk::FrameClock>& clock) {
    // The motion clock stands in for the frame's time while a test holds it.
    const gint64 now = design::motionFrameUs(clock->get_frame_time());
    // Until its first frame has been painted the card waits at the start of its slide.
    const auto elapsed =
        std::chrono::milliseconds(shownAt_ == 0 ? 0 : std::max<gint64>(now - shownAt_, 0) / 1000);
    const auto frame = snackbarFrameAt(elapsed, options_.duration);
    set_opacity(frame.opacity);
    slide_ = frame.slide;
    // The new slide shows only after the overlay has asked placement() again.
    overlay_.relayout();
    return !frame.removed;
}

bool CustomSnackbar::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    const auto& theme = design::ThemeRuntime::instance().drawn();
    const auto colors = snackbarColors(theme.scheme, options_.isError);
    const double x = kPad;
    const double y = kPad;
    const double w = get_allocated_width() - 2.0 * kPad;
    const double h = get_allocated_height() - kPad - kPadBottom;
    const double radius = options_.fullWidth ? 0.0 : kSnackbarRadius;
    design::cairo::boxShadow(cr, x, y, w, h, radius, colors.shadow, 0, 10, 24, 0);
    // Half a pixel in on each side, so the 1 px border falls on whole pixels and stays sharp.
    design::cairo::roundedRect(cr, x + 0.5, y + 0.5, w - 1, h - 1, radius);
    design::cairo::setColor(cr, colors.background);
    cr->fill_preserve();
    cr->set_line_width(1);
    design::cairo::setColor(cr, colors.border);
    cr->stroke();
    // The icon badge behind the icon.
    int bx = 0;
    int by = 0;
    // The badge follows the icon's real position and is centred on its height: an icon allocated
    // 40 high puts it 3 px down.
    if (icon_.translate_coordinates(*this, 0, 0, bx, by)) {
        design::cairo::roundedRect(cr, bx, by + (icon_.get_allocated_height() - 34) / 2.0, 34, 34,
                                   12);
        design::cairo::setColor(cr, colors.badge);
        cr->fill();
    }
    // Draws the children last, over the background and the badge.
    return Gtk::EventBox::on_draw(cr);
}

}  // namespace kestrova::app
