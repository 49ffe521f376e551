/*
 * Builds the frame around a panel's content, either as a page with a back button or as a dialog
 * with a close button, and supplies a confirmation question as an awaitable call. The caller
 * chooses the form through asPage, for which showsAsPage gives an answer from the window's size.
 * dialogConfirm is independent of the frame: it returns a coroutine that shows a modal dialog and
 * resumes with the user's choice.
 */
#include "features/ai/harness/ui/ai_adaptive_frame.h"

#include <gtkmm/button.h>
#include <gtkmm/dialog.h>
#include <gtkmm/label.h>

#include <algorithm>

#include "core/async/completer.h"

namespace kestrova::ai {

bool showsAsPage(const Gtk::Window& window) {
    int width = 0;
    int height = 0;
    window.get_size(width, height);
    // The shorter side decides, so a wide but very low window gets the page form too.
    return std::min(width, height) < kAdaptiveDialogMinSide;
}

AiAdaptiveFrame::AiAdaptiveFrame(const std::string& title, bool asPage,
                                 std::function<void()> onClose)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {
    auto* bar = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    bar->set_margin_start(12);
    bar->set_margin_end(12);
    bar->set_margin_top(8);
    bar->set_margin_bottom(8);
    auto* button = Gtk::make_managed<Gtk::Button>();
    button->set_image_from_icon_name(asPage ? "go-previous-symbolic" : "window-close-symbolic");
    button->set_tooltip_text(asPage ? "Back" : "Close");
    button->set_relief(Gtk::RELIEF_NONE);
    // The callback is copied into the handler because the button outlives the constructor's
    // parameter. It may be empty, and the button then does nothing.
    button->signal_clicked().connect([onClose] {
        if (onClose)
            onClose();
    });
    auto* heading = Gtk::make_managed<Gtk::Label>();
    // The title is escaped because it goes into markup, where a bare & or < would be a syntax
    // error.
    heading->set_markup("<b>" + Glib::Markup::escape_text(title) + "</b>");
    heading->set_xalign(0);
    heading->set_hexpand(true);
    if (asPage) {
        bar->pack_start(*button, Gtk::PACK_SHRINK);
        bar->pack_start(*heading, Gtk::PACK_EXPAND_WIDGET);
    } else {
        bar->pack_start(*heading, Gtk::PACK_EXPAND_WIDGET);
        bar->pack_end(*button, Gtk::PACK_SHRINK);
    }
    pack_start(*bar, Gtk::PACK_SHRINK);
    content_.set_spacing(0);
    if (asPage) {
        content_.set_margin_start(20);
        content_.set_margin_end(20);
        content_.set_margin_top(24);
        content_.set_margin_bottom(32);
    } else {
        content_.set_margin_start(24);
        content_.set_margin_end(24);
        content_.set_margin_bottom(24);
        // A minimum size is requested only for the dialog form; a page takes the room its
        // container gives it.
        scroller_.set_size_request(520, 480);
    }
    // With no horizontal scrolling, the content's minimum width also becomes a minimum for the
    // frame.
    scroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller_.add(content_);
    scroller_.set_vexpand(true);
    pack_start(scroller_, Gtk::PACK_EXPAND_WIDGET);
    // Shows the widgets present now. Those added to content_ later have to be shown separately.
    show_all();
}

// The parent is borrowed and may be null. It must still exist when the returned function runs,
// which reads it before waiting for the answer.
AiConfirm dialogConfirm(Gtk::Window* parent) {
    return [parent](AiConfirmRequest request) -> Task<bool> {
        auto dialog = std::make_shared<Gtk::Dialog>(request.title, true);
        if (parent) {
            dialog->set_transient_for(*parent);
        }
        auto* box = dialog->get_content_area();
        box->set_spacing(16);
        box->set_margin_start(24);
        box->set_margin_end(24);
        box->set_margin_top(16);
        if (request.quoted) {
            auto* quoted = Gtk::make_managed<Gtk::Label>(*request.quoted);
            quoted->set_line_wrap(true);
            // Long quoted text is cut with an ellipsis after six lines, so it cannot push the
            // question and the buttons off the screen.
            quoted->set_lines(6);
            quoted->set_ellipsize(Pango::ELLIPSIZE_END);
            quoted->set_xalign(0);
            box->pack_start(*quoted, Gtk::PACK_SHRINK);
        }
        auto* message = Gtk::make_managed<Gtk::Label>(request.message);
        message->set_line_wrap(true);
        message->set_xalign(0);
        box->pack_start(*message, Gtk::PACK_SHRINK);
        dialog->add_button("Keep", Gtk::RESPONSE_CANCEL);
        auto* confirm = dialog->add_button(request.confirmLabel, Gtk::RESPONSE_OK);
        confirm->get_style_context()->add_class("suggested-action");
        Completer<bool> answered;
        // The coroutine frame owns the dialog while it waits; the handler only borrows it.
        Gtk::Dialog* shown = dialog.get();
        // The handler holds a copy of the completer, and completing that copy is what resumes the
        // wait below. A response can arrive more than once, so only the first is recorded. Closing
        // the window also sends a response, which is not RESPONSE_OK and so counts as false.
        dialog->signal_response().connect([answered, shown](int response) mutable {
            if (!answered.isCompleted()) {
                answered.complete(response == Gtk::RESPONSE_OK);
            }
            shown->hide();
        });
        dialog->show_all();
        const bool result = co_await answered.future();
        co_return result;
    };
}

}  // namespace kestrova::ai
