/*
 * Follows one top-level window through its signals, keeps what they report in facts_, and lets
 * refresh() turn that into lifecycle notices. Size and full-screen state have their own listeners,
 * told when a signal brings a changed value. A close goes through beginClose(), which waits for
 * the handlers or the time limit, to finishClose(), which destroys the window; keepOpen() can call
 * it off in between. GTK and GLib hold this object as a raw pointer, so the destructor must undo
 * signals, weak pointers and the timer.
 */
#include "window_integration/gtk_window_integration.h"

#include "common/main_loop.h"

#include <vector>

namespace kestrova::platform::plugin {

GtkWindowIntegration::GtkWindowIntegration(GtkWidget* view, Options options)
    : view_(view), options_(options) {
    if (!view_)
        return;
    g_object_add_weak_pointer(G_OBJECT(view_), reinterpret_cast<gpointer*>(&view_));
    // A view that is itself the window cannot move into another one, so its hierarchy is not
    // watched.
    if (GTK_IS_WINDOW(view_)) {
        attach(GTK_WINDOW(view_));
        return;
    }
    g_signal_connect(view_, "hierarchy-changed", G_CALLBACK(onHierarchyChanged), this);
    // The view may already sit in a window, and the signal reports only later changes.
    onHierarchyChanged(view_, nullptr, this);
}

GtkWindowIntegration::~GtkWindowIntegration() {
    detachFromWindow();
    if (view_) {
        g_signal_handlers_disconnect_by_data(view_, this);
        g_object_remove_weak_pointer(G_OBJECT(view_), reinterpret_cast<gpointer*>(&view_));
    }
    // The timer callback uses this object through a raw pointer and must not fire after it is
    // gone.
    if (closing_ && closing_->timeout)
        g_source_remove(closing_->timeout);
}

void GtkWindowIntegration::onHierarchyChanged(GtkWidget* view, GtkWidget*, gpointer data) {
    auto* self = static_cast<GtkWindowIntegration*>(data);
    GtkWidget* top = gtk_widget_get_toplevel(view);
    // The topmost widget need not be a window while the view is being moved. In that case nothing
    // changes and the previous window is still followed until a new one appears.
    if (gtk_widget_is_toplevel(top) && GTK_IS_WINDOW(top) && GTK_WINDOW(top) != self->window_) {
        self->attach(GTK_WINDOW(top));
    }
}

// Leaves the old window first, so signals from two windows never mix in facts_. The current state
// is then read directly, because a window that is already mapped or focused sends no signal for
// it.
void GtkWindowIntegration::attach(GtkWindow* window) {
    detachFromWindow();
    window_ = window;
    g_object_add_weak_pointer(G_OBJECT(window_), reinterpret_cast<gpointer*>(&window_));
    g_signal_connect(window_, "map", G_CALLBACK(onMap), this);
    g_signal_connect(window_, "unmap", G_CALLBACK(onUnmap), this);
    g_signal_connect(window_, "window-state-event", G_CALLBACK(onWindowState), this);
    g_signal_connect(window_, "notify::is-active", G_CALLBACK(onActive), this);
    // Connected after the default handler, so the allocation has been applied when the size is
    // read.
    g_signal_connect_after(window_, "size-allocate", G_CALLBACK(onSizeAllocate), this);
    g_signal_connect(window_, "delete-event", G_CALLBACK(onDelete), this);
    g_signal_connect(window_, "destroy", G_CALLBACK(onDestroy), this);

    GtkWidget* widget = GTK_WIDGET(window_);
    facts_.mapped = gtk_widget_get_mapped(widget);
    // Once true this stays true, so moving to a window not yet mapped gives hidden and not "no
    // state".
    facts_.shownOnce = facts_.shownOnce || facts_.mapped;
    facts_.focused = gtk_window_is_active(window_);
    if (GdkWindow* gdk = gtk_widget_get_window(widget)) {
        const GdkWindowState state = gdk_window_get_state(gdk);
        facts_.iconified = (state & GDK_WINDOW_STATE_ICONIFIED) != 0;
        fullscreen_ = (state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
    }
    readSize();
    refresh();
}

void GtkWindowIntegration::detachFromWindow() {
    if (!window_)
        return;
    // Matches by data, so it removes the handlers connected with this object and leaves those of
    // others in place.
    g_signal_handlers_disconnect_by_data(window_, this);
    g_object_remove_weak_pointer(G_OBJECT(window_), reinterpret_cast<gpointer*>(&window_));
    window_ = nullptr;
}

// The tracker already holds the final state when the first step is announced, so a listener that
// asks lifecycleState() during a step may see a later state than the one it was given.
void GtkWindowIntegration::refresh() {
    for (AppLifecycleState state : tracker_.update(facts_))
        lifecycleListeners_.notify(state);
}

void GtkWindowIntegration::readSize() {
    if (!window_)
        return;
    WindowSize size;
    gtk_window_get_size(window_, &size.width, &size.height);
    // Allocations also happen without a change of size; this keeps listeners from hearing the same
    // size twice.
    if (size == size_)
        return;
    size_ = size;
    sizeListeners_.notify(size_);
}

void GtkWindowIntegration::onMap(GtkWidget*, gpointer data) {
    auto* self = static_cast<GtkWindowIntegration*>(data);
    self->facts_.mapped = true;
    self->facts_.shownOnce = true;
    self->readSize();
    self->refresh();
}

void GtkWindowIntegration::onUnmap(GtkWidget*, gpointer data) {
    auto* self = static_cast<GtkWindowIntegration*>(data);
    self->facts_.mapped = false;
    self->refresh();
}

gboolean GtkWindowIntegration::onWindowState(GtkWidget*, GdkEventWindowState* event,
                                             gpointer data) {
    auto* self = static_cast<GtkWindowIntegration*>(data);
    const GdkWindowState state = event->new_window_state;
    self->facts_.iconified = (state & GDK_WINDOW_STATE_ICONIFIED) != 0;
    self->refresh();
    const bool fullscreen = (state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
    if (fullscreen != self->fullscreen_) {
        // Stored before notifying, so isFullscreen() agrees with what the listeners are told.
        self->fullscreen_ = fullscreen;
        self->fullscreenListeners_.notify(fullscreen);
    }
    // FALSE lets other handlers of the event run too.
    return FALSE;
}

void GtkWindowIntegration::onActive(GObject* window, GParamSpec*, gpointer data) {
    auto* self = static_cast<GtkWindowIntegration*>(data);
    self->facts_.focused = gtk_window_is_active(GTK_WINDOW(window));
    self->refresh();
}

void GtkWindowIntegration::onSizeAllocate(GtkWidget*, GdkRectangle*, gpointer data) {
    static_cast<GtkWindowIntegration*>(data)->readSize();
}

gboolean GtkWindowIntegration::onDelete(GtkWidget*, GdkEvent*, gpointer data) {
    auto* self = static_cast<GtkWindowIntegration*>(data);
    // With nobody waiting on the close here, the close is not this plug-in's: the window's own
    // handlers (the application's flush and its question) come next, and GTK destroys the window
    // when none of them keeps it. Taken here, the window went at once under a running
    // application, whose close path never ran and whose timers went on over destroyed widgets.
    if (self->closeHandlers_->byId.empty() && !self->closing_)
        return FALSE;
    self->beginClose();
    return TRUE;  // the window goes when the close handlers are done
}

void GtkWindowIntegration::onDestroy(GtkWidget*, gpointer data) {
    auto* self = static_cast<GtkWindowIntegration*>(data);
    self->facts_.destroyed = true;
    // Detached is announced while window_ is still set; the connections are dropped afterwards.
    self->refresh();
    self->detachFromWindow();
}

// Announces paused, then calls the handlers and returns without waiting. The close ends later,
// through the last answer or the timer.
void GtkWindowIntegration::beginClose() {
    if (closing_)
        return;  // a close is under way already
    closing_ = std::make_shared<Closing>();
    facts_.closing = true;
    refresh();

    // Works on a copy, because a handler may end its own subscription and so erase its map entry
    // during the loop.
    std::vector<CloseHandler> handlers;
    for (auto& entry : closeHandlers_->byId)
        handlers.push_back(entry.second);
    if (handlers.empty())
        return finishClose();

    // The full count is set before the first handler runs, so an early answer cannot bring it to 0
    // while others are still to be called.
    closing_->pending = static_cast<int>(handlers.size());
    closing_->timeout = g_timeout_add(
        static_cast<guint>(options_.closeTimeLimit.count()),
        [](gpointer data) -> gboolean {
            auto* self = static_cast<GtkWindowIntegration*>(data);
            // Returning G_SOURCE_REMOVE ends this source, so the id is cleared first to keep
            // finishClose() from removing it as well.
            self->closing_->timeout = 0;
            self->finishClose();
            return G_SOURCE_REMOVE;
        },
        this);
    // This object holds the close, so a failed lock means it was called off or the object is gone,
    // and `this` is not touched.
    std::weak_ptr<Closing> weak = closing_;
    for (auto& handler : handlers) {
        // Each handler has its own flag, so repeated answers count once: with three handlers, one
        // calling `done` twice takes pending from 3 to 2, not to 1.
        auto once = std::make_shared<bool>(false);
        // `done` may be called from anywhere; the count is kept on the main loop.
        handler([this, weak, once] {
            postToMain([this, weak, once] {
                auto closing = weak.lock();
                if (!closing || *once || closing->finished)
                    return;
                *once = true;
                if (--closing->pending == 0)
                    finishClose();
            });
        });
    }
}

void GtkWindowIntegration::finishClose() {
    if (!closing_ || closing_->finished)
        return;
    // Set before the window is destroyed, because that runs signal handlers which could lead back
    // here.
    closing_->finished = true;
    if (closing_->timeout) {
        g_source_remove(closing_->timeout);
        closing_->timeout = 0;
    }
    if (window_) {
        // The destroy signal reaches onDestroy(), which announces detached. Without a window no
        // such signal comes, so the other branch sets the fact itself.
        gtk_widget_destroy(GTK_WIDGET(window_));
    } else {
        facts_.destroyed = true;
        refresh();
    }
}

Subscription GtkWindowIntegration::onLifecycleChanged(LifecycleListener listener) {
    return lifecycleListeners_.add(std::move(listener));
}

Subscription GtkWindowIntegration::onWindowSizeChanged(SizeListener listener) {
    return sizeListeners_.add(std::move(listener));
}

Subscription GtkWindowIntegration::onFullscreenChanged(FullscreenListener listener) {
    return fullscreenListeners_.add(std::move(listener));
}

// Only asks the window manager; fullscreen_ and the listeners follow when the window-state event
// arrives.
void GtkWindowIntegration::setFullscreen(bool fullscreen) {
    if (!window_)
        return;
    if (fullscreen) {
        gtk_window_fullscreen(window_);
    } else {
        gtk_window_unfullscreen(window_);
    }
}

Subscription GtkWindowIntegration::addCloseHandler(CloseHandler handler) {
    // Ids only rise, so the map keeps handlers in the order they were added and beginClose() calls
    // them in that order.
    const std::uint64_t id = closeHandlers_->nextId++;
    closeHandlers_->byId.emplace(id, std::move(handler));
    // The subscription may outlive this object; the weak pointer then makes ending it do nothing.
    std::weak_ptr<CloseHandlers> weak = closeHandlers_;
    return Subscription([weak, id] {
        if (auto handlers = weak.lock())
            handlers->byId.erase(id);
    });
}

// Works only until finishClose() has begun. Dropping closing_ also lets a later close start afresh
// with a new count and timer.
void GtkWindowIntegration::keepOpen() {
    if (!closing_ || closing_->finished)
        return;
    if (closing_->timeout) {
        g_source_remove(closing_->timeout);
        closing_->timeout = 0;
    }
    // The handlers' `done` callbacks hold the close only weakly: they now answer nothing.
    closing_.reset();
    facts_.closing = false;
    // With closing cleared, the state is worked out again from the other facts, so a focused,
    // visible window returns to resumed.
    refresh();
}

void GtkWindowIntegration::requestClose() {
    if (window_) {
        // Takes the same way as the user's close button: GTK sends delete-event, and onDelete()
        // decides.
        gtk_window_close(window_);
    } else {
        beginClose();
    }
}

}  // namespace kestrova::platform::plugin
