/*
 * Draws a small icon button that copies an address and shows a check mark for a while afterwards.
 * A tap spawns the copy coroutine, which writes the text through the installed port or the GTK
 * clipboard, then sets copied_, starts the reset timer and shows feedback. Drawing depends on
 * copied_ and hovered_, so each change to them queues a redraw. Code resuming after a wait checks
 * the lifetime token before touching the button.
 */
#include "app/widgets/email_copy_button.h"

#include <gdkmm/cursor.h>
#include <gtkmm/clipboard.h>
#include <gtkmm/icontheme.h>

#include <cmath>

#include "design/icons/app_icon.h"
#include "design/widgets/cairo_effects.h"
#include "design/widgets/copy_feedback_port.h"

namespace kestrova::app {
namespace {

// One set shared by all the buttons, created empty on first use; an empty function means the
// built-in behaviour.
EmailCopyPorts& ports() {
    static EmailCopyPorts installed;
    return installed;
}

// A coroutine only to fit the port's signature; it waits for nothing. The text is taken by value
// so that the coroutine owns it.
Task<void> copyWithGtkClipboard(std::string text) {
    auto clipboard = Gtk::Clipboard::get();
    clipboard->set_text(text);
    // Keeps the text available after the window that offered it closes.
    clipboard->store();
    co_return;
}

}  // namespace

// Replaces the whole set, so a port left empty in `next` returns to its default. A copy already
// under way keeps its copyText but looks up showCopyFeedback only after the write.
void setEmailCopyPorts(EmailCopyPorts next) {
    ports() = std::move(next);
}

// The view is drawn by hand, so it has to give itself the role and name that screen readers would
// get from a real button.
EmailCopyButton::EmailCopyButton(std::string address) : address_(std::move(address)) {
    add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::ENTER_NOTIFY_MASK |
               Gdk::LEAVE_NOTIFY_MASK);
    set_size_request(static_cast<int>(kBoxSize), static_cast<int>(kBoxSize));
    set_valign(Gtk::ALIGN_CENTER);
    get_accessible()->set_role(Atk::ROLE_PUSH_BUTTON);
    get_accessible()->set_name("Copy " + address_);
}

// Stops the pending reset and ends the token, so a copy still waiting on the clipboard returns
// without using the button.
EmailCopyButton::~EmailCopyButton() {
    reset_.cancel();
    guard_.dispose();
}

void EmailCopyButton::tap() {
    spawn(copy(guard_.token()), "email copy");
}

// The address and the port are copied into locals before the wait, so the write does not depend on
// the button or on the installed ports staying as they are. If the button is gone or hidden
// afterwards, the text is still copied but no feedback appears.
Task<void> EmailCopyButton::copy(LifetimeToken alive) {
    std::string text = address_;
    std::function<Task<void>(std::string)> copyText = ports().copyText;
    if (!copyText) {
        copyText = copyWithGtkClipboard;
    }
    Task<void> written = copyText(std::move(text));
    co_await std::move(written);
    // The token comes first: get_mapped may only be called on a button that still exists.
    if (!alive.isAlive() || !get_mapped()) {
        co_return;
    }
    copied_ = true;
    queue_draw();
    // A second copy restarts the full delay; otherwise the first timer would remove the check mark
    // early.
    reset_.cancel();
    reset_ = Timer::oneShot(std::chrono::milliseconds(kResetMilliseconds), [this, alive] {
        if (alive.isAlive()) {
            copied_ = false;
            queue_draw();
        }
    });
    // The button's rectangle in its toplevel's coordinates. It stays empty when the button has no
    // size yet, and the port must accept that.
    std::optional<Gdk::Rectangle> anchor;
    if (get_realized() && get_allocated_width() > 0) {
        int x = 0;
        int y = 0;
        translate_coordinates(*get_toplevel(), 0, 0, x, y);
        anchor = Gdk::Rectangle(x, y, get_allocated_width(), get_allocated_height());
    }
    if (ports().showCopyFeedback) {
        ports().showCopyFeedback(kEmailCopiedMessage, anchor);
    } else {
        // The frame's chip, beside this button.
        design::showCopiedFeedback(*this, kEmailCopiedMessage);
    }
}

void EmailCopyButton::on_realize() {
    DrawnView::on_realize();
    // The window exists only after the base class has realized the widget.
    get_window()->set_cursor(Gdk::Cursor::create(get_display(), "pointer"));
}

// Acts on the release of the primary button and stops the event there; other buttons pass on to
// the parents.
bool EmailCopyButton::on_button_release_event(GdkEventButton* event) {
    if (event->button == 1) {
        tap();
        return true;
    }
    return false;
}

bool EmailCopyButton::on_enter_notify_event(GdkEventCrossing*) {
    hovered_ = true;
    queue_draw();
    return false;
}

bool EmailCopyButton::on_leave_notify_event(GdkEventCrossing*) {
    hovered_ = false;
    queue_draw();
    return false;
}

// The check mark and hover share the stronger alpha of 0.72, against 0.36 at rest. If the icon
// theme lacks the icon or it fails to load, nothing is drawn, but the widget keeps its size and
// can still be pressed.
bool EmailCopyButton::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    const design::Argb color =
        design::withOpacity(theme().scheme.onSurface, copied_ || hovered_ ? 0.72 : 0.36);
    const std::string name(
        design::appIconSource(copied_ ? design::AppIcon::check : design::AppIcon::copy).themeName);
    auto iconTheme = Gtk::IconTheme::get_default();
    Gtk::IconInfo info = iconTheme ? iconTheme->lookup_icon(name, static_cast<int>(kIconSize),
                                                            Gtk::ICON_LOOKUP_FORCE_SIZE)
                                   : Gtk::IconInfo();
    if (!info) {
        return true;
    }
    const design::Rgba c = design::toRgba(color);
    Gdk::RGBA rgba;
    rgba.set_rgba(c.r, c.g, c.b, c.a);
    bool symbolic = false;
    Glib::RefPtr<Gdk::Pixbuf> pixbuf;
    try {
        // The same colour is passed for all four symbolic roles, so the glyph has a single tint.
        // The call throws when the icon cannot be loaded.
        pixbuf = info.load_symbolic(rgba, rgba, rgba, rgba, symbolic);
    } catch (const Glib::Error&) {
        return true;
    }
    // Rounded to whole pixels so the icon is not blurred: a 17 pixel icon in a 32 pixel box would
    // start at 7.5 and is moved to 8.
    const double x = std::round((get_allocated_width() - pixbuf->get_width()) / 2.0);
    const double y = std::round((get_allocated_height() - pixbuf->get_height()) / 2.0);
    Gdk::Cairo::set_source_pixbuf(cr, pixbuf, x, y);
    cr->paint();
    return true;
}

// Minimum and natural size are equal, here and for the height, so the content never changes the
// button's request.
void EmailCopyButton::get_preferred_width_vfunc(int& minimum, int& natural) const {
    minimum = natural = static_cast<int>(kBoxSize);
}

void EmailCopyButton::get_preferred_height_vfunc(int& minimum, int& natural) const {
    minimum = natural = static_cast<int>(kBoxSize);
}

}  // namespace kestrova::app
