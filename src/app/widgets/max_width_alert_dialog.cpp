/*
 * Works out how wide an alert may be and builds it from a title, message and button row inside a
 * modal dialog. The dialog measures its parent window or, lacking one, the screen, and hands the
 * body a width with the padding already taken off. A pressed action becomes a dialog response,
 * which on_response() passes through pending_ to the coroutine waiting in showAndWait().
 */
#include "app/widgets/max_width_alert_dialog.h"

#include <gdkmm/screen.h>
#include <gtkmm/button.h>
#include <gtkmm/stylecontext.h>

#include <algorithm>

#include "core/async/completer.h"

namespace kestrova::app {

DialogConstraints maxWidthDialogConstraints(std::optional<double> offeredWidth,
                                            std::optional<double> offeredHeight, double windowWidth,
                                            double windowHeight, DialogInsets viewInsets,
                                            DialogInsets padding, double maxWidth) {
    constexpr double kMinWidth = 280;
    // With 24 padding on each side a 1000 wide window leaves 952, which a cap of 900 cuts; a 300
    // wide one leaves 252, which the floor lifts to 280. The floor also beats a maxWidth below
    // 280.
    double width = offeredWidth.value_or(std::max(
        0.0, windowWidth - viewInsets.left - viewInsets.right - padding.left - padding.right));
    // Cap first, then the floor: a narrow window still gets a usable dialog.
    width = std::max(std::min(width, maxWidth), kMinWidth);
    // The height gets neither cap nor floor: an offered one passes through unchanged.
    const double height = offeredHeight.value_or(std::max(
        0.0, windowHeight - viewInsets.top - viewInsets.bottom - padding.top - padding.bottom));
    return {width, height};
}

AlertDialogBody::AlertDialogBody(std::string title) : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12) {
    get_style_context()->add_class("alert-dialog-body");
    title_.set_text(title);
    title_.set_xalign(0);
    title_.set_line_wrap(true);
    title_.get_style_context()->add_class("title-3");
    auto attrs = Pango::AttrList();
    auto weight = Pango::Attribute::create_attr_weight(Pango::WEIGHT_SEMIBOLD);
    attrs.insert(weight);
    auto scale = Pango::Attribute::create_attr_scale(1.25);
    attrs.insert(scale);
    title_.set_attributes(attrs);
    message_.set_xalign(0);
    message_.set_line_wrap(true);
    // Keeps show_all_children() below from revealing the empty message; setMessage() decides when
    // it shows.
    message_.set_no_show_all(true);
    actions_.set_halign(Gtk::ALIGN_END);
    actions_.set_margin_top(8);
    pack_start(title_, Gtk::PACK_SHRINK);
    pack_start(message_, Gtk::PACK_SHRINK);
    pack_end(actions_, Gtk::PACK_SHRINK);
    title_.set_visible(!title.empty());
    show_all_children();
}

void AlertDialogBody::setMessage(const std::string& message) {
    message_.set_text(message);
    message_.set_visible(!message.empty());
}

void AlertDialogBody::setContent(Gtk::Widget& content) {
    pack_start(content, Gtk::PACK_EXPAND_WIDGET);
    // Title and message hold positions 0 and 1, so 2 puts the content right after them and ahead
    // of the actions.
    reorder_child(content, 2);
    content.show();
}

Gtk::Button& AlertDialogBody::addAction(const std::string& label, std::function<void()> onPressed,
                                        bool suggested, bool destructive) {
    // The unique_ptr keeps the button at one address while the vector grows, so the returned
    // reference holds as long as the body.
    auto& button = *buttons_.emplace_back(std::make_unique<Gtk::Button>(label));
    if (suggested) {
        button.get_style_context()->add_class("suggested-action");
    }
    if (destructive) {
        button.get_style_context()->add_class("destructive-action");
    }
    button.signal_clicked().connect([fn = std::move(onPressed)] {
        if (fn) {
            fn();
        }
    });
    actions_.pack_start(button, Gtk::PACK_SHRINK);
    button.show();
    return button;
}

void AlertDialogBody::setMaxWidth(double width) {
    maxWidth_ = width;
    // Long words may not push past the limit: labels wrap within it.
    const int chars = std::max(10, static_cast<int>(width / 8));
    title_.set_max_width_chars(chars);
    message_.set_max_width_chars(chars);
    // The limit takes effect in get_preferred_width_vfunc(), so GTK has to ask for the size again.
    queue_resize();
}

void AlertDialogBody::get_preferred_width_vfunc(int& minimum, int& natural) const {
    Gtk::Box::get_preferred_width_vfunc(minimum, natural);
    const int cap = static_cast<int>(maxWidth_);
    // The minimum is cut too, since GTK would otherwise grant a wide child more than the cap.
    minimum = std::min(minimum, cap);
    natural = std::min(natural, cap);
}

MaxWidthAlertDialog::MaxWidthAlertDialog(Gtk::Window* parent, std::string title, double maxWidth,
                                         DialogInsets padding)
    : parent_(parent), maxWidth_(maxWidth), padding_(padding), body_(title) {
    set_title(title);
    set_modal(true);
    set_resizable(false);
    if (parent != nullptr) {
        set_transient_for(*parent);
        set_position(Gtk::WIN_POS_CENTER_ON_PARENT);
    }
    body_.set_margin_start(static_cast<int>(padding.left));
    body_.set_margin_end(static_cast<int>(padding.right));
    body_.set_margin_top(static_cast<int>(padding.top));
    body_.set_margin_bottom(static_cast<int>(padding.bottom));
    get_content_area()->pack_start(body_, Gtk::PACK_EXPAND_WIDGET);
    body_.show();
    applyConstraints();
}

Gtk::Button& MaxWidthAlertDialog::addAction(const std::string& label, int response, bool suggested,
                                            bool destructive) {
    return body_.addAction(
        label, [this, r = response] { this->response(r); }, suggested, destructive);
}

DialogConstraints MaxWidthAlertDialog::constraints() const {
    double w = 0;
    double h = 0;
    if (parent_ != nullptr) {
        int pw = 0;
        int ph = 0;
        parent_->get_size(pw, ph);
        w = pw;
        h = ph;
    } else if (auto screen = Gdk::Screen::get_default()) {
        // Without a window to sit in, the screen is the space.
        w = screen->get_width();
        h = screen->get_height();
    }
    // A desktop window has no on-screen keyboard or system bars inside it.
    return maxWidthDialogConstraints(std::nullopt, std::nullopt, w, h, {}, padding_, maxWidth_);
}

void MaxWidthAlertDialog::applyConstraints() {
    // The body's margins lie outside its own width, so the padding comes off here: a limit of 900
    // with 24 on each side leaves the body 852.
    const DialogConstraints c = constraints();
    body_.setMaxWidth(c.maxWidth - padding_.left - padding_.right);
}

void MaxWidthAlertDialog::on_response(int response) {
    if (pending_) {
        auto completer = std::static_pointer_cast<Completer<int>>(pending_);
        // Emptied before completing, so a second response finds nothing to complete; the local
        // pointer keeps the completer alive until then.
        pending_.reset();
        hide();
        completer->complete(response);
    }
}

Task<int> MaxWidthAlertDialog::showAndWait() {
    auto completer = std::make_shared<Completer<int>>();
    // Set before the dialog appears, so the first response already finds it. There is one slot,
    // hence one wait at a time.
    pending_ = completer;
    // The parent may have been resized since the constructor took its size.
    applyConstraints();
    show();
    present();
    Task<int> result = completer->future();
    const int response = co_await std::move(result);
    co_return response;
}

}  // namespace kestrova::app
