#include "app/ui/prompt_room.h"

#include <gtk/gtk.h>

#include <string>

#include "features/home_screen/widgets/database_state_views.h"

namespace kestrova::app {

namespace {

// What stands in the window and waits for the user: the kept copies' card and the home's screens
// for a database it cannot read (its loader, on the way there, too: the app is not home yet).
constexpr const char* kWaitingScreens[] = {"kept-note-copy-card", home::NotesLoadErrorView::kName,
                                           home::DatabaseLoadingView::kName};

bool showsWaitingScreen(GtkWidget* widget) {
    if (!gtk_widget_get_mapped(widget)) {
        return false;
    }
    const std::string name = gtk_widget_get_name(widget);
    for (const char* waiting : kWaitingScreens) {
        if (name == waiting) {
            return true;
        }
    }
    bool found = false;
    if (GTK_IS_CONTAINER(widget)) {
        // forall: the overlay's floating children and internal children count too.
        gtk_container_forall(
            GTK_CONTAINER(widget),
            [](GtkWidget* child, gpointer data) {
                bool& seen = *static_cast<bool*>(data);
                seen = seen || showsWaitingScreen(child);
            },
            &found);
    }
    return found;
}

}  // namespace

PromptRoom::PromptRoom(Gtk::Window& main, std::function<const Gtk::Window*()> ownDialog)
    : main_(main.gobj()), ownDialog_(std::move(ownDialog)) {
    g_object_add_weak_pointer(G_OBJECT(main_), reinterpret_cast<gpointer*>(&main_));
    // Seen before any widget takes the key or the click.
    keyWatch_ = main.signal_key_press_event().connect(
        [this](GdkEventKey*) {
            lastInput_ = std::chrono::steady_clock::now();
            return false;
        },
        false);
    // Watchers in the capture phase see the pointer over every view and never claim it.
    main.add_events(Gdk::BUTTON_PRESS_MASK | Gdk::POINTER_MOTION_MASK);
    clicks_ = Gtk::GestureMultiPress::create(main);
    clicks_->set_propagation_phase(Gtk::PHASE_CAPTURE);
    clicks_->set_button(0);
    const auto touched = [this](int, double, double) {
        lastInput_ = std::chrono::steady_clock::now();
    };
    clicks_->signal_pressed().connect(touched);
    clicks_->signal_released().connect(touched);
    motion_ = gtk_event_controller_motion_new(GTK_WIDGET(main_));
    gtk_event_controller_set_propagation_phase(motion_, GTK_PHASE_CAPTURE);
    g_signal_connect(motion_, "motion",
                     G_CALLBACK(+[](GtkEventControllerMotion*, double, double, gpointer self) {
                         static_cast<PromptRoom*>(self)->lastInput_ =
                             std::chrono::steady_clock::now();
                     }),
                     this);
}

PromptRoom::~PromptRoom() {
    if (main_ != nullptr) {
        g_object_remove_weak_pointer(G_OBJECT(main_), reinterpret_cast<gpointer*>(&main_));
    }
    keyWatch_.disconnect();
    g_signal_handlers_disconnect_by_data(motion_, this);
    g_object_unref(motion_);
}

bool PromptRoom::screenNeedsUser() const {
    if (main_ == nullptr) {
        return true;
    }
    Gtk::Window* main = Glib::wrap(main_);
    const Gtk::Window* own = ownDialog_ ? ownDialog_() : nullptr;
    for (Gtk::Window* window : Gtk::Window::list_toplevels()) {
        if (window == main || window == own || !window->get_visible() ||
            window->get_window_type() != Gtk::WINDOW_TOPLEVEL) {
            continue;
        }
        // A dialog over the main window (a recovery question, the close question, ...).
        if (window->get_transient_for() == main || window->get_modal()) {
            return true;
        }
    }
    return showsWaitingScreen(GTK_WIDGET(main_));
}

bool PromptRoom::userIsActive() const {
    if (lastInput_ && std::chrono::steady_clock::now() - *lastInput_ < kPause) {
        return true;
    }
    // A button held since before the pause (a press, then a long hold or a slow drag).
    GdkWindow* window = main_ != nullptr ? gtk_widget_get_window(GTK_WIDGET(main_)) : nullptr;
    GdkDisplay* display = window != nullptr ? gdk_window_get_display(window) : nullptr;
    GdkSeat* seat = display != nullptr ? gdk_display_get_default_seat(display) : nullptr;
    GdkDevice* pointer = seat != nullptr ? gdk_seat_get_pointer(seat) : nullptr;
    if (pointer == nullptr) {
        return false;
    }
    GdkModifierType mask = GdkModifierType(0);
    gdk_window_get_device_position(window, pointer, nullptr, nullptr, &mask);
    constexpr int kButtons = GDK_BUTTON1_MASK | GDK_BUTTON2_MASK | GDK_BUTTON3_MASK |
                             GDK_BUTTON4_MASK | GDK_BUTTON5_MASK;
    return (mask & kButtons) != 0;
}

}  // namespace kestrova::app
