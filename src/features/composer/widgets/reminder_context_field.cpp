/*
 * Lays out an icon beside a small wrapping note field with a hint over it. Typed edits go from the
 * buffer's change signal to the changed callback, while setText raises setting_ to keep its own
 * edits quiet. Enter only calls the done callback, and the width request is adjusted so that the
 * row can shrink in a narrow parent.
 */
#include "features/composer/widgets/reminder_context_field.h"

#include <gdk/gdkkeysyms.h>

#include <algorithm>

#include "design/widgets/drawing_layer.h"

namespace kestrova::composer {

namespace {

constexpr int kMaxLines = 2;
constexpr int kMaxWidth = 520;

}  // namespace

ReminderContextField::ReminderContextField(std::function<void(std::string)> changed,
                                           std::function<void()> done)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8),
      changed_(std::move(changed)),
      done_(std::move(done)) {
    set_name("composer-reminder-context");
    get_style_context()->add_class("composer-reminder-context");
    set_halign(Gtk::ALIGN_CENTER);
    icon_.set_from_icon_name("accessories-text-editor-symbolic", Gtk::ICON_SIZE_BUTTON);
    icon_.set_pixel_size(18);
    icon_.set_valign(Gtk::ALIGN_START);
    icon_.set_margin_top(2);
    icon_.get_style_context()->add_class("composer-reminder-icon");
    view_.set_name("composer-reminder-context-text");
    view_.set_wrap_mode(Gtk::WRAP_WORD_CHAR);
    view_.set_accepts_tab(false);
    view_.get_style_context()->add_class("composer-field");
    scroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller_.set_max_content_width(kMaxWidth);
    scroller_.set_hexpand(true);
    scroller_.add(view_);
    hint_.set_text("Why are you reminding yourself?");
    hint_.set_xalign(0);
    hint_.set_halign(Gtk::ALIGN_START);
    hint_.set_valign(Gtk::ALIGN_START);
    hint_.set_ellipsize(Pango::ELLIPSIZE_END);
    hint_.get_style_context()->add_class("dim-label");
    overlay_.add(scroller_);
    design::addDrawingLayer(overlay_, hint_);
    overlay_.set_hexpand(true);
    pack_start(icon_, Gtk::PACK_SHRINK);
    pack_start(overlay_, Gtk::PACK_EXPAND_WIDGET);

    // The hint is updated before the guard, so it is also right after setText.
    view_.get_buffer()->signal_changed().connect([this] {
        hint_.set_visible(view_.get_buffer()->size() == 0);
        if (!setting_ && changed_)
            changed_(text());
    });
    // The keyboard's action is done: Enter goes back to the capture field (a pasted line break
    // stays).
    view_.signal_key_press_event().connect(
        [this](GdkEventKey* event) {
            // Modifiers are not looked at, so Shift+Enter is done as well. Returning true keeps
            // the line break out of the text, with or without a callback.
            if (event->keyval != GDK_KEY_Return && event->keyval != GDK_KEY_KP_Enter)
                return false;
            if (done_)
                done_();
            return true;
        },
        false);
    height_ = std::make_unique<GrowingTextHeight>(view_, scroller_, kMaxLines);
    // The buffer is still empty here, so showing the hint along with the rest is correct.
    show_all();
}

void ReminderContextField::get_preferred_width_vfunc(int& minimum, int& natural) const {
    Gtk::Box::get_preferred_width_vfunc(minimum, natural);
    natural = std::max(natural, kWidth);
    // Keeps the minimum from passing the natural width. Children asking for 100 and 200 give 240
    // and 360; children asking for 400 and 450 keep both.
    minimum = std::min(std::max(minimum, kMinWidth), natural);
}

std::string ReminderContextField::text() const {
    return view_.get_buffer()->get_text();
}

void ReminderContextField::setText(const std::string& text) {
    // Equal text returns early, which leaves the cursor where it is.
    if (this->text() == text)
        return;
    setting_ = true;
    view_.get_buffer()->set_text(text);
    setting_ = false;
}

}  // namespace kestrova::composer
