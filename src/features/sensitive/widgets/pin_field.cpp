/*
 * Takes a six-digit PIN through an invisible entry and paints its progress as dots on a drawing
 * area beneath it. Inserted text passes a digit filter before the entry stores it; a change then
 * redraws the dots, and a sixth digit queues the completion callback for the next idle moment.
 * Emptying the entry, with a shake after a miss, readies the field for another try. Focus follows
 * the enabled state, so a disabled field never pulls the keyboard to itself.
 */
#include "features/sensitive/widgets/pin_field.h"

#include <glibmm/main.h>
#include <sigc++/adaptors/track_obj.h>

#include <cmath>
#include <numbers>

#include "design/widgets/theme_runtime.h"

namespace kestrova::sensitive {

namespace {
constexpr int kDot = 14;
constexpr int kGap = 14;
constexpr double kShakeMicros = 420'000;
}  // namespace

PinField::PinField(std::function<void(const std::string&)> onCompleted)
    : onCompleted_(std::move(onCompleted)) {
    set_name("pin-field");
    set_halign(Gtk::ALIGN_CENTER);
    // Six dots of 14 and five gaps of 14 make 154, so the request is 162 by 38 pixels.
    dots_.set_size_request(6 * kDot + 5 * kGap + 8, kDot + 24);
    dots_.signal_draw().connect(sigc::mem_fun(*this, &PinField::drawDots));
    entry_.set_name("pin-input");
    entry_.set_input_purpose(Gtk::INPUT_PURPOSE_PIN);
    entry_.set_input_hints(Gtk::INPUT_HINT_NO_SPELLCHECK | Gtk::INPUT_HINT_NO_EMOJI);
    entry_.set_visibility(false);
    entry_.set_invisible_char(U'\u2022');
    entry_.set_max_length(6);
    entry_.set_placeholder_text("");
    entry_.set_tooltip_text(kLabel);
    // Zero opacity rather than hiding: a hidden entry could not take the focus or receive keys.
    entry_.set_opacity(0.0);
    entry_.get_accessible()->set_name(kLabel);
    // Assistive tools should meet the labelled entry, not a second, purely visual copy of it.
    dots_.get_accessible()->set_role(Atk::ROLE_REDUNDANT_OBJECT);
    // Connected before the default handler (the false argument), so that onInsert() can replace
    // the text before the entry stores it.
    insertConnection_ =
        entry_.signal_insert_text().connect(sigc::mem_fun(*this, &PinField::onInsert), false);
    entry_.signal_changed().connect(sigc::mem_fun(*this, &PinField::onChanged));
    overlay_.add(dots_);
    overlay_.add_overlay(entry_);
    add(overlay_);
    add_events(Gdk::BUTTON_PRESS_MASK);
    // Idle callbacks are tied to the field: a prompt closed meanwhile cancels them.
    signal_realize().connect([this] {
        Glib::signal_idle().connect_once(sigc::track_obj(
            [this] {
                if (enabled_) {
                    entry_.grab_focus();
                }
            },
            *this));
    });
}

PinField::~PinField() {
    if (shakeTick_ != 0) {
        remove_tick_callback(shakeTick_);
    }
}

// An unchanged state returns early, so repeated refreshes by the owner do not pull the focus back
// to the entry.
void PinField::setEnabled(bool enabled) {
    if (enabled == enabled_) {
        return;
    }
    enabled_ = enabled;
    // Sensitivity comes before the focus call below, because an insensitive widget cannot take the
    // focus.
    entry_.set_sensitive(enabled);
    dots_.queue_draw();
    if (enabled) {
        entry_.grab_focus();
    }
}

void PinField::clear(bool shake) {
    // This also voids a queued completion, as the text it was queued for no longer matches the
    // entry.
    entry_.set_text("");
    if (shake) {
        // Haptics do nothing on the desktop; the shake alone tells of the miss.
        if (shakeTick_ != 0) {
            // A miss during a running shake starts it over; without the removal two callbacks
            // would run and shakeTick_ would know only the newer one.
            remove_tick_callback(shakeTick_);
        }
        shakeStart_ = g_get_monotonic_time();
        shakeTick_ = add_tick_callback(sigc::mem_fun(*this, &PinField::onShakeTick));
    }
    if (enabled_) {
        entry_.grab_focus();
    }
}

bool PinField::onShakeTick(const Glib::RefPtr<Gdk::FrameClock>&) {
    const double t = std::min(1.0, (g_get_monotonic_time() - shakeStart_) / kShakeMicros);
    // Three sine swings that fade out linearly. At t = 0.25 the sine is -1 and the fade 0.75, so
    // the offset is -7.5 and the end margin becomes 8.
    const double offset = 10 * std::sin(6 * std::numbers::pi * t) * (1 - t);
    // Margins cannot be negative, so the sign of the offset picks the side and the other side gets
    // 0.
    set_margin_start(std::max(0, static_cast<int>(std::lround(offset))));
    set_margin_end(std::max(0, static_cast<int>(std::lround(-offset))));
    // With reduced motion the first tick already ends the shake. Returning false removes the
    // callback, so its id is zeroed to keep the destructor from removing it again.
    if (t >= 1.0 || design::ThemeRuntime::reducedMotion()) {
        set_margin_start(0);
        set_margin_end(0);
        shakeStart_ = 0;
        shakeTick_ = 0;
        return false;
    }
    return true;
}

bool PinField::on_button_press_event(GdkEventButton*) {
    if (enabled_) {
        entry_.grab_focus();
    }
    return false;
}

// Filters before the length limit applies: a pasted "12-34-56" becomes "123456" rather than being
// cut to "12-34-" first.
void PinField::onInsert(const Glib::ustring& text, int* position) {
    if (filtering_) {
        return;
    }
    std::string digits;
    for (const char c : text.raw()) {
        if (c >= '0' && c <= '9') {
            digits += c;
        }
    }
    if (digits == text.raw()) {
        return;
    }
    insertConnection_.block();
    filtering_ = true;
    // The nested insertion moves *position forward, which leaves the caller's cursor behind the
    // digits that really went in.
    entry_.insert_text(digits, static_cast<int>(digits.size()), *position);
    filtering_ = false;
    insertConnection_.unblock();
    // Ends the outer emission, or the default handler would add the unfiltered text as well.
    entry_.signal_insert_text().emission_stop();
}

void PinField::onChanged() {
    dots_.queue_draw();
    const std::string text = entry_.get_text();
    if (text.size() == 6 && onCompleted_) {
        // After this signal: the handler may clear the entry or close the prompt.
        Glib::signal_idle().connect_once(sigc::track_obj(
            [this, text] {
                // If a digit was deleted before the idle callback ran, the texts differ and
                // nothing is submitted.
                if (entry_.get_text() == text) {
                    onCompleted_(text);
                }
            },
            *this));
    }
}

bool PinField::drawDots(const Cairo::RefPtr<Cairo::Context>& cr) {
    const auto& s = design::ThemeRuntime::instance().drawn().scheme;
    const int width = dots_.get_allocated_width();
    const int height = dots_.get_allocated_height();
    const double total = 6 * kDot + 5 * kGap;
    // Centres the row: at a width of 162, x0 is 4 and the first two dots are centred at 11 and 39.
    const double x0 = (width - total) / 2.0;
    const double cy = height / 2.0;
    const int filled = digits();
    for (int i = 0; i < 6; ++i) {
        const double cx = x0 + i * (kDot + kGap) + kDot / 2.0;
        cr->arc(cx, cy, kDot / 2.0 - 1, 0, 2 * std::numbers::pi);
        const design::Argb ring = enabled_ ? s.onSurface : s.outlineVariant;
        if (i < filled) {
            cr->set_source_rgba(design::redOf(s.primary) / 255.0,
                                design::greenOf(s.primary) / 255.0,
                                design::blueOf(s.primary) / 255.0, 1.0);
            // Keeps the path, which the ring's stroke below still needs.
            cr->fill_preserve();
        }
        cr->set_source_rgba(design::redOf(ring) / 255.0, design::greenOf(ring) / 255.0,
                            design::blueOf(ring) / 255.0, enabled_ ? 0.8 : 0.35);
        cr->set_line_width(enabled_ ? 2.0 : 1.2);
        cr->stroke();
    }
    return true;
}

}  // namespace kestrova::sensitive
