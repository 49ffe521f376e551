/*
 * Shows a caller's widget in a modal window set against the bottom edge of the parent window, with
 * a coloured barrier drawn over the parent. A close request from the window manager, a press
 * outside and Escape all end in close(), which hides the sheet at once and tells the owner later
 * from the main loop. Because that call is delayed, a shared alive flag tells it whether the sheet
 * still exists. Theme changes restyle the sheet and redraw the barrier for as long as they are
 * connected.
 */
#include "features/ai/chat/widgets/ai_bottom_sheet.h"

#include <glibmm/main.h>
#include <gtkmm/cssprovider.h>

#include <algorithm>

#include "design/widgets/theme_runtime.h"
#include "features/ai/chat/widgets/ai_chat_composer_style.h"

namespace kestrova::ai {

namespace cs = composer_style;

AiBottomSheet::AiBottomSheet(Gtk::Widget& context, Gtk::Widget& content,
                             std::function<void()> onClosed, int maxWidth)
    : parent_(dynamic_cast<Gtk::Window*>(context.get_toplevel())),
      onClosed_(std::move(onClosed)),
      maxWidth_(maxWidth) {
    window_.set_name("ai-bottom-sheet");
    window_.set_title("Kestrova");
    window_.set_decorated(false);
    window_.set_type_hint(Gdk::WINDOW_TYPE_HINT_DIALOG);
    window_.set_modal(true);
    window_.set_skip_taskbar_hint(true);
    if (parent_ != nullptr)
        window_.set_transient_for(*parent_);
    // Without a compositor a window has no transparent corners: the sheet is square there.
    const auto screen = window_.get_screen();
    rounded_ = screen && screen->is_composited() && screen->get_rgba_visual();
    // The visual has to be set before the window is realized, so this comes before show_all.
    if (rounded_)
        gtk_widget_set_visual(GTK_WIDGET(window_.gobj()), screen->get_rgba_visual()->gobj());
    css_ = Gtk::CssProvider::create();
    window_.get_style_context()->add_provider(css_, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    // A provider added to a style context reaches that widget only, not its children, so window
    // and scroller each need it.
    scroll_.get_style_context()->add_provider(css_, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    restyle();
    themeChanged_ = design::ThemeRuntime::instance().signalChanged().connect([this] { restyle(); });
    scroll_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroll_.set_propagate_natural_height(true);
    // The scroller takes over the content, which therefore has to be a heap widget the caller does
    // not delete.
    scroll_.add(*Gtk::manage(&content));
    window_.add(scroll_);
    window_.signal_delete_event().connect([this](GdkEventAny*) {
        close();
        // Stops GTK's default answer to a close request, which would destroy the window.
        return true;
    });
    // The sheet holds the application's grab, so a press on the window below reaches the sheet's
    // window: one whose GdkWindow is not the sheet's lands on the barrier.
    window_.add_events(Gdk::BUTTON_PRESS_MASK);
    window_.signal_button_press_event().connect(
        [this](GdkEventButton* event) {
            const auto own = window_.get_window();
            if (event->button != 1 || !own || event->window == nullptr ||
                gdk_window_get_toplevel(event->window) == own->gobj())
                return false;
            close();
            return true;
        },
        false);
    // Connected ahead of the default handler, so Escape closes the sheet before the focused widget
    // gets the key.
    window_.signal_key_press_event().connect(
        [this](GdkEventKey* event) {
            if (event->keyval != GDK_KEY_Escape)
                return false;
            close();
            return true;
        },
        false);
    addBarrier(context);
    window_.show_all();
    // Placed after showing, because hidden widgets measure as zero height.
    place();
    window_.present();
}

void AiBottomSheet::addBarrier(Gtk::Widget& context) {
    // Walks all the way up without stopping at the first match, so the outermost overlay wins and
    // the barrier covers as much as it can. With no overlay the sheet simply has no barrier.
    for (Gtk::Widget* w = &context; w != nullptr; w = w->get_parent()) {
        if (auto* overlay = dynamic_cast<Gtk::Overlay*>(w))
            barrierHost_ = overlay;
    }
    if (barrierHost_ == nullptr)
        return;
    barrier_ = Gtk::make_managed<Gtk::DrawingArea>();
    barrier_->set_name("ai-bottom-sheet-barrier");
    barrier_->set_halign(Gtk::ALIGN_FILL);
    barrier_->set_valign(Gtk::ALIGN_FILL);
    // Read when drawn: a theme change while the sheet is open recolours it.
    barrier_->signal_draw().connect([](const Cairo::RefPtr<Cairo::Context>& cr) {
        cs::setSource(cr, design::withOpacity(cs::scheme().scrim, kBarrierOpacity));
        cr->paint();
        return true;
    });
    // The host may be destroyed while the sheet is open and take the barrier with it. Clearing
    // both pointers keeps the redraw handler and removeBarrier from touching a dead widget.
    barrier_->add_destroy_notify_callback(this, [](void* self) -> void* {
        auto* sheet = static_cast<AiBottomSheet*>(self);
        sheet->barrier_ = nullptr;
        sheet->barrierHost_ = nullptr;
        return nullptr;
    });
    barrierHost_->add_overlay(*barrier_);
    // Below the host's own layers (the privacy cover, toasts).
    barrierHost_->reorder_overlay(*barrier_, 0);
    barrier_->show();
    redraw_ = design::ThemeRuntime::instance().signalChanged().connect([this] {
        if (barrier_ != nullptr)
            barrier_->queue_draw();
    });
}

// Runs from close() and again from the destructor; the second run finds no barrier and returns.
// The destroy callback comes off before the widget goes, since this function clears the pointers
// itself.
void AiBottomSheet::removeBarrier() {
    redraw_.disconnect();
    if (barrier_ == nullptr)
        return;
    Gtk::DrawingArea* barrier = barrier_;
    barrier->remove_destroy_notify_callback(this);
    barrier_ = nullptr;
    if (barrierHost_ != nullptr && barrier->get_parent() == barrierHost_)
        barrierHost_->Gtk::Container::remove(*barrier);  // a managed child goes with it
    barrierHost_ = nullptr;
}

// Clearing the flag stops a queued idle call from using the freed sheet. A sheet destroyed before
// that call runs never calls onClosed_.
AiBottomSheet::~AiBottomSheet() {
    themeChanged_.disconnect();
    removeBarrier();
    *alive_ = false;
    window_.hide();
}

void AiBottomSheet::restyle() {
    const auto& scheme = cs::scheme();
    const std::string fill = cs::hex(scheme.surfaceContainerLow.value_or(scheme.surface));
    try {
        // Loading replaces what the provider held, so repeated theme changes do not pile up rules.
        css_->load_from_data(std::string("window#ai-bottom-sheet { background-color: ") +
                             (rounded_ ? "transparent" : fill) +
                             "; }\n"
                             "window#ai-bottom-sheet > scrolledwindow { background-color: " +
                             fill + "; border-radius: 16px 16px 0 0; }");
    } catch (const Glib::Error& e) {
        g_warning("bottom sheet style: %s", e.what().c_str());
    }
}

void AiBottomSheet::place() {
    int parentX = 0, parentY = 0, parentWidth = 0, parentHeight = 0;
    if (parent_ != nullptr) {
        parent_->get_position(parentX, parentY);
        parentWidth = parent_->get_allocated_width();
        parentHeight = parent_->get_allocated_height();
    }
    const int width = parentWidth > 0 ? std::min(maxWidth_, parentWidth) : maxWidth_;
    const int limit = parentHeight > 0 ? static_cast<int>(parentHeight * kMaxHeightShare) : 640;
    scroll_.set_max_content_height(limit);
    int minimum = 0, natural = 0;
    // The height is measured at the final width, since wrapping content grows taller as it
    // narrows.
    if (Gtk::Widget* child = scroll_.get_child())
        child->get_preferred_height_for_width(width, minimum, natural);
    const int height = std::clamp(natural, 1, limit);
    window_.set_size_request(width, height);
    window_.resize(width, height);
    if (parent_ != nullptr)
        window_.move(parentX + (parentWidth - width) / 2, parentY + parentHeight - height);
}

void AiBottomSheet::close() {
    // Hiding happens once and the owner hears of it at most once, however many of the close paths
    // fire.
    if (closed_)
        return;
    closed_ = true;
    removeBarrier();
    window_.hide();
    // The close may come from a button inside the sheet: its owner lets go after that handler.
    Glib::signal_idle().connect_once([alive = std::weak_ptr<bool>(alive_), this] {
        const auto still = alive.lock();
        if (!still || !*still || !onClosed_)
            return;
        // The owner may free this sheet from inside the call.
        const auto onClosed = std::move(onClosed_);
        onClosed();
    });
}

}  // namespace kestrova::ai
