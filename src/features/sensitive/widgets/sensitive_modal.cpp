/*
 * Presents a prompt in its own modal window and hands the value it closes with back to the waiting
 * coroutine. That coroutine owns a shared state with the window, the content and the pending
 * result; the button, delete and Escape handlers hold weak pointers to it and all end in its one
 * finish step. Finishing completes the result, hides the window and frees the widgets later from
 * the idle loop. The refit function can be called from inside an open prompt to size its window
 * again. The header and message line are plain widgets for the prompts' content.
 */
#include "features/sensitive/widgets/sensitive_modal.h"

#include <glibmm/main.h>
#include <gtkmm/dialog.h>
#include <gtkmm/scrolledwindow.h>

#include <algorithm>

#include "core/async/completer.h"
#include "features/sensitive/widgets/sensitive_style.h"

namespace kestrova::sensitive {

// The slot is never called. It serves for sigc's tracking of the widget, so the function bound to
// it doesn't matter.
MountedCheck::MountedCheck(Gtk::Widget& widget)
    : probe_(sigc::mem_fun(widget, &Gtk::Widget::get_visible)), widget_(&widget) {}

// The limit itself counts as wide: 600 gives a dialog, 599 a sheet.
bool sensitiveModalIsDialog(const Gtk::Widget& context) {
    const auto* top = dynamic_cast<const Gtk::Window*>(context.get_toplevel());
    if (top == nullptr || !top->get_realized()) {
        return true;  // no window width to go by
    }
    return top->get_allocated_width() >= kSensitiveDialogMinWindowWidth;
}

void refitSensitiveModal(Gtk::Widget& inside) {
    auto* window = dynamic_cast<Gtk::Window*>(inside.get_toplevel());
    if (window == nullptr || window->get_child() == nullptr) {
        return;
    }
    const int width = window->get_allocated_width();
    int minimum = 0;
    int natural = 0;
    // The content's own need: the scroller around it would answer only its small minimum.
    auto* scroller =
        dynamic_cast<Gtk::ScrolledWindow*>(&inside) != nullptr
            ? nullptr
            : dynamic_cast<Gtk::ScrolledWindow*>(inside.get_ancestor(GTK_TYPE_SCROLLED_WINDOW));
    // Without a scroller above the widget, the window's whole child is measured and the limit
    // below stays -1, which leaves the height uncapped.
    Gtk::Widget* content = scroller != nullptr ? scroller->get_child() : window->get_child();
    content->get_preferred_height_for_width(width, minimum, natural);
    int extra = 0;
    if (window->get_name() == "sensitive-modal-sheet") {
        extra = 20;  // the drag handle and its margins
    }
    const int limit = scroller != nullptr ? scroller->get_max_content_height() : -1;
    int height = natural + extra;
    // The limit covers the scrolled part, so the handle's space is added to it. For a sheet with a
    // limit of 552, content of 300 gives 320, and content of 700 gives 572 and scrolls.
    if (limit > 0) {
        height = std::min(height, limit + extra);
    }
    // GTK takes only positive sizes in a resize, hence the floor of 1.
    window->resize(width, std::max(1, height));
    if (window->get_name() == "sensitive-modal-sheet") {
        if (auto* parent = window->get_transient_for()) {
            int x = 0;
            int y = 0;
            parent->get_position(x, y);
            // A changed height moves the top edge, not the bottom: with the parent at y 100 and
            // 600 tall, a sheet of 320 goes to y 380.
            window->move(x, y + parent->get_allocated_height() - height);
        }
    }
}

namespace {

// Strongly held by the waiting coroutine and, after a close, by the idle callback. Handlers must
// hold it weakly: the window and content stored here keep those handlers, so a strong pointer in
// one would form a cycle and nothing would be freed.
struct ModalState {
    std::unique_ptr<Gtk::Window> window;
    std::unique_ptr<Gtk::Widget> content;
    std::shared_ptr<Completer<std::optional<std::any>>> result =
        std::make_shared<Completer<std::optional<std::any>>>();
    Gtk::ScrolledWindow scroller;
    Gtk::Box column{Gtk::ORIENTATION_VERTICAL, 0};
    Gtk::Box handle;
    bool closed = false;

    // Ends the prompt for all ways of closing. The caller passes its own strong pointer, because
    // completing the result may let the coroutine finish and drop the state while this method is
    // still running.
    void finish(std::optional<std::any> value, std::shared_ptr<ModalState> self) {
        if (closed) {
            return;
        }
        // Set before the result is completed, so a close that arrives from within that call
        // returns at once and can't complete it twice.
        closed = true;
        result->complete(std::move(value));
        if (window) {
            window->hide();
        }
        // The close may come from a button inside the prompt: free it once that handler is done.
        Glib::signal_idle().connect_once([self] {
            self->window.reset();
            self->content.reset();
        });
    }
};

}  // namespace

Task<std::optional<std::any>> presentSensitiveModal(Gtk::Widget& context,
                                                    SensitiveModalBuilder builder) {
    installSensitiveStyle();
    auto state = std::make_shared<ModalState>();
    std::weak_ptr<ModalState> weak = state;
    SensitiveModalClose close = [weak](std::any value) {
        if (auto s = weak.lock()) {
            s->finish(std::move(value), s);
        }
    };
    auto* parent = dynamic_cast<Gtk::Window*>(context.get_toplevel());
    const bool dialog = sensitiveModalIsDialog(context);
    // The builder runs before the window exists, so the content can't rely on being inside one
    // while it is constructed.
    state->content = builder(close);
    state->scroller.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    // With the natural size passed on, the window grows with its content up to the maximum set
    // below, and scrolling starts beyond that.
    state->scroller.set_propagate_natural_height(true);
    state->scroller.set_propagate_natural_width(true);
    state->scroller.add(*state->content);
    state->column.get_style_context()->add_class("sensitive-surface");
    if (dialog) {
        auto window = std::make_unique<Gtk::Window>();
        window->set_name("sensitive-modal-dialog");
        window->set_position(Gtk::WIN_POS_CENTER_ON_PARENT);
        window->set_type_hint(Gdk::WINDOW_TYPE_HINT_DIALOG);
        state->content->set_size_request(-1, -1);
        const int width = parent != nullptr ? std::min(kSensitiveDialogMaxWidth,
                                                       parent->get_allocated_width() - 32)
                                            : kSensitiveDialogMaxWidth;
        window->set_default_size(width, -1);
        state->scroller.set_max_content_width(width);
        // Leaves 64 of the parent's height free, but never goes under 200: a parent 500 tall
        // allows 436, one 240 tall allows 200 instead of 176.
        state->scroller.set_max_content_height(
            parent != nullptr ? std::max(200, parent->get_allocated_height() - 64) : 640);
        state->window = std::move(window);
    } else {
        auto window = std::make_unique<Gtk::Window>(Gtk::WINDOW_TOPLEVEL);
        window->set_name("sensitive-modal-sheet");
        window->set_decorated(false);
        window->set_type_hint(Gdk::WINDOW_TYPE_HINT_DIALOG);
        state->handle.get_style_context()->add_class("sensitive-handle");
        state->handle.set_halign(Gtk::ALIGN_CENTER);
        state->handle.set_margin_top(8);
        state->handle.set_margin_bottom(4);
        state->column.pack_start(state->handle, Gtk::PACK_SHRINK);
        if (parent != nullptr) {
            state->scroller.set_max_content_height(
                std::max(200, parent->get_allocated_height() - 48));
        }
        state->window = std::move(window);
    }
    state->column.pack_start(state->scroller, Gtk::PACK_EXPAND_WIDGET);
    state->window->add(state->column);
    state->window->set_title("Kestrova");
    state->window->set_modal(true);
    if (parent != nullptr) {
        // Centring a dialog depends on this link, and refitSensitiveModal finds the parent through
        // it to keep a sheet at the bottom.
        state->window->set_transient_for(*parent);
    }
    state->window->signal_delete_event().connect([weak](GdkEventAny*) {
        if (auto s = weak.lock()) {
            s->finish(std::nullopt, s);
        }
        // True stops GTK from destroying the window itself; the state owns it and frees it after
        // finish().
        return true;
    });
    // The false at the end connects ahead of the default handler, so Escape is caught before a
    // focused entry sees it. Other keys return false and go on to the entry.
    state->window->signal_key_press_event().connect(
        [weak](GdkEventKey* event) {
            if (event->keyval == GDK_KEY_Escape) {
                if (auto s = weak.lock()) {
                    s->finish(std::nullopt, s);
                }
                return true;
            }
            return false;
        },
        false);
    state->window->show_all();
    if (!dialog && parent != nullptr) {
        // Along the bottom edge of the window, as wide as it.
        int x = 0;
        int y = 0;
        parent->get_position(x, y);
        int width = 0;
        int height = 0;
        // Asked after show_all(), when the window has its content to size by; the height is kept
        // and just the width is replaced by the parent's.
        state->window->get_size(width, height);
        state->window->resize(parent->get_allocated_width(), height);
        state->window->move(x, y + parent->get_allocated_height() - height);
    }
    state->window->present();
    // The local state pointer keeps the window alive through this wait, so it must stay in scope
    // until the value has arrived.
    auto waiting = state->result->future();
    auto value = co_await std::move(waiting);
    co_return value;
}

SensitiveModalHeader::SensitiveModalHeader(const std::string& iconName, const std::string& title,
                                           const std::string& message, SensitiveModalTone tone)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8) {
    installSensitiveStyle();
    set_name("sensitive-modal-header");
    icon_.set_from_icon_name(iconName, Gtk::ICON_SIZE_DND);
    icon_.set_pixel_size(26);
    badge_.get_style_context()->add_class(
        tone == SensitiveModalTone::private_ ? "sensitive-badge-private" : "sensitive-badge-calm");
    badge_.set_halign(Gtk::ALIGN_START);
    badge_.add(icon_);
    title_.get_style_context()->add_class("sensitive-title");
    message_.get_style_context()->add_class("sensitive-muted");
    // Wrapping with a cap of 44 characters keeps a long text from setting the window's natural
    // width.
    for (Gtk::Label* label : {&title_, &message_}) {
        label->set_xalign(0);
        label->set_line_wrap(true);
        label->set_max_width_chars(44);
    }
    pack_start(badge_, Gtk::PACK_SHRINK);
    pack_start(title_, Gtk::PACK_SHRINK);
    pack_start(message_, Gtk::PACK_SHRINK);
    set(title, message);
}

void SensitiveModalHeader::set(const std::string& title, const std::string& message) {
    title_.set_text(title);
    message_.set_text(message);
    // The flag has to change along with the visibility: the show_all() that opens the window would
    // otherwise show an empty message label and leave a gap under the title.
    message_.set_no_show_all(message.empty());
    message_.set_visible(!message.empty());
}

SensitiveMessageLine::SensitiveMessageLine() {
    set_name("sensitive-prompt-message");
    set_transition_type(Gtk::REVEALER_TRANSITION_TYPE_SLIDE_DOWN);
    set_transition_duration(160);
    label_.get_style_context()->add_class("sensitive-alert");
    label_.set_justify(Gtk::JUSTIFY_CENTER);
    label_.set_line_wrap(true);
    label_.set_max_width_chars(40);
    add(label_);
    set_reveal_child(false);
}

// No text and an empty text both fold the line. The label is cleared at once, so the old words are
// gone while the fold is still animating.
void SensitiveMessageLine::setText(const std::optional<std::string>& text) {
    label_.set_text(text.value_or(""));
    set_reveal_child(text.has_value() && !text->empty());
}

}  // namespace kestrova::sensitive
