// The engine view: loads the application when realized (in a window already on screen, after that
// window's first paint), hosts its root widget and announces the first frame.
#include "engine/view.h"

#include <exception>
#include <future>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app_library.h"
#include "engine/engine_api.h"
#include "window_viewable.h"

namespace {

using kestrova::engine::EngineHandle;
using kestrova::engine::PluginRegistry;
using kestrova::engine::detail::AppLibrary;
using kestrova::engine::detail::toplevelIsViewable;

struct ObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};

// Everything C++ the view holds; created in init and destroyed in finalize.
struct ViewState {
    std::unique_ptr<KestrovaProject, ObjectUnref> project;
    GdkRGBA background{0, 0, 0, 1};
    std::unique_ptr<PluginRegistry> registry;
    std::unique_ptr<EngineHandle> handle;
    std::unique_ptr<AppLibrary> library;
    // The library being opened on a thread while the window paints its launch look, and the path
    // it was opened from.
    std::future<std::unique_ptr<AppLibrary>> loadingLibrary;
    std::string loadingPath;
    bool exited = false;
    guint startSource = 0;
    bool started = false;
    bool contentReady = false;
    bool firstFrameEmitted = false;
    std::unique_ptr<GdkFrameClock, ObjectUnref> frameClock;
    gulong afterPaintHandler = 0;
    guint hiddenFrameSource = 0;
    // A window shown before the application starts: its first paint, or the fallback timer when
    // no paint comes, lets the start go ahead.
    std::unique_ptr<GdkFrameClock, ObjectUnref> launchClock;
    gulong launchPaintHandler = 0;
    // The window was seen on screen after a paint: the next paint is the one the user sees.
    bool launchViewable = false;
    guint launchFallbackSource = 0;
};

enum { PROP_0, PROP_BACKGROUND_COLOR, N_PROPS };
GParamSpec* properties[N_PROPS];

enum { SIGNAL_FIRST_FRAME, SIGNAL_STARTING, N_SIGNALS };
guint signals[N_SIGNALS];

// How long a shown window may go without its first paint before the application starts anyway: a
// window the desktop keeps from painting (started iconified, on another workspace) still starts.
constexpr guint kLaunchPaintFallbackMs = 500;

}  // namespace

struct _KestrovaView {
    GtkBin parent_instance;
    ViewState* state;
};

G_DEFINE_TYPE(KestrovaView, kestrova_view, GTK_TYPE_BIN)

namespace {

void disconnectFrameClock(ViewState& state) {
    if (state.afterPaintHandler != 0 && state.frameClock) {
        g_signal_handler_disconnect(state.frameClock.get(), state.afterPaintHandler);
    }
    state.afterPaintHandler = 0;
    state.frameClock.reset();
}

void emitFirstFrame(KestrovaView* self) {
    ViewState& state = *self->state;
    disconnectFrameClock(state);
    if (state.hiddenFrameSource != 0) {
        g_source_remove(state.hiddenFrameSource);
        state.hiddenFrameSource = 0;
    }
    if (state.firstFrameEmitted)
        return;
    state.firstFrameEmitted = true;
    g_signal_emit(self, signals[SIGNAL_FIRST_FRAME], 0);
}

void onAfterPaint(GdkFrameClock*, gpointer data) {
    emitFirstFrame(KESTROVA_VIEW(data));
}

void scheduleFirstFrame(KestrovaView* self);

gboolean hiddenFrameReady(gpointer data) {
    KestrovaView* self = KESTROVA_VIEW(data);
    self->state->hiddenFrameSource = 0;
    GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(self));
    if (gtk_widget_get_mapped(toplevel)) {
        // Shown meanwhile: the real paint is the first frame.
        scheduleFirstFrame(self);
        return G_SOURCE_REMOVE;
    }
    // Resolve the content's styles and size now, so that the first paint after showing the
    // window has nothing left to compute.
    GtkRequisition minimum;
    gtk_widget_get_preferred_size(GTK_WIDGET(self), &minimum, nullptr);
    emitFirstFrame(self);
    return G_SOURCE_REMOVE;
}

// The first frame is ready once the application's content is in place (or known to be missing).
// On screen it is the first paint of the toplevel's frame clock after that, which draws the
// content. A hidden window never paints and GDK holds its frame clock until it is mapped, so
// there the frame is the laid-out content, announced after GTK's own resize and redraw work of
// that main-loop turn; the launcher shows the window in answer.
void scheduleFirstFrame(KestrovaView* self) {
    ViewState& state = *self->state;
    if (state.firstFrameEmitted || !state.contentReady || state.afterPaintHandler != 0 ||
        state.hiddenFrameSource != 0) {
        return;
    }
    if (!gtk_widget_get_realized(GTK_WIDGET(self)))
        return;  // realize schedules it again
    GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(self));
    if (!gtk_widget_get_mapped(toplevel)) {
        state.hiddenFrameSource =
            g_idle_add_full(GDK_PRIORITY_REDRAW + 10, hiddenFrameReady, self, nullptr);
        return;
    }
    GdkFrameClock* clock = gtk_widget_get_frame_clock(GTK_WIDGET(self));
    if (clock == nullptr)
        return;
    state.frameClock.reset(GDK_FRAME_CLOCK(g_object_ref(clock)));
    state.afterPaintHandler =
        g_signal_connect(clock, "after-paint", G_CALLBACK(onAfterPaint), self);
    gtk_widget_queue_draw(GTK_WIDGET(self));
    gdk_frame_clock_request_phase(clock, GDK_FRAME_CLOCK_PHASE_AFTER_PAINT);
}

// Opening the library is mostly the dynamic loader relocating it and the C++ libraries it brings;
// none of that needs the main thread, which meanwhile waits for the window's next frame. It starts
// at the window's first paint: the loader's and GModule's locks are held throughout, and before
// that the main thread still takes them itself (GTK's modules at gtk_init, the tooltip window it
// builds from a template on the pointer's first crossing), so it waited for the whole load.
void startLoadingLibrary(ViewState& state) {
    if (!state.project || state.library || state.loadingLibrary.valid())
        return;
    state.loadingPath = kestrova_project_get_app_library_path(state.project.get());
    state.loadingLibrary = std::async(std::launch::async, [path = state.loadingPath] {
        return std::make_unique<AppLibrary>(path);
    });
}

std::unique_ptr<AppLibrary> takeLibrary(ViewState& state, const std::string& path) {
    if (state.loadingLibrary.valid()) {
        std::unique_ptr<AppLibrary> loaded = state.loadingLibrary.get();
        if (state.loadingPath == path)
            return loaded;
    }
    return std::make_unique<AppLibrary>(path);
}

void runEntryPoint(KestrovaView* self) {
    ViewState& state = *self->state;
    if (!state.project) {
        g_warning("Engine view stays empty: it was created without a project");
        return;
    }
    state.library = takeLibrary(state, kestrova_project_get_app_library_path(state.project.get()));
    KestrovaEntryFn entry = state.library->entryPoint();
    if (entry == nullptr) {
        g_warning("Engine view stays empty: %s", state.library->error().c_str());
        return;
    }
    std::vector<const char*> argv;
    for (const std::string& argument : state.handle->arguments())
        argv.push_back(argument.c_str());
    const int argc = static_cast<int>(argv.size());
    argv.push_back(nullptr);
    try {
        entry(state.handle.get(), argc, argv.data());
    } catch (const std::exception& e) {
        g_warning("Application entry point failed: %s", e.what());
    } catch (...) {
        g_warning("Application entry point failed with an unknown exception");
    }
}

void stopWaitingForLaunchPaint(ViewState& state) {
    if (state.launchPaintHandler != 0 && state.launchClock)
        g_signal_handler_disconnect(state.launchClock.get(), state.launchPaintHandler);
    state.launchPaintHandler = 0;
    state.launchClock.reset();
    if (state.launchFallbackSource != 0) {
        g_source_remove(state.launchFallbackSource);
        state.launchFallbackSource = 0;
    }
}

// Runs from the main loop, never inside realize, so that the plug-ins the launcher registers just
// after realizing the view (or in answer to "starting") are in the registry before the
// application looks for them.
gboolean startEngine(gpointer data) {
    KestrovaView* self = KESTROVA_VIEW(data);
    self->state->startSource = 0;
    g_signal_emit(self, signals[SIGNAL_STARTING], 0);
    // What the window has painted so far reaches the screen before loading holds the main loop.
    gdk_display_flush(gtk_widget_get_display(GTK_WIDGET(self)));
    runEntryPoint(self);
    self->state->contentReady = true;
    scheduleFirstFrame(self);
    return G_SOURCE_REMOVE;
}

// Below the window's own events and redraws: its map and first frame are handled before loading
// the application holds the main loop.
void scheduleStart(KestrovaView* self) {
    ViewState& state = *self->state;
    stopWaitingForLaunchPaint(state);
    if (state.startSource == 0 && !state.contentReady)
        state.startSource = g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, startEngine, self, nullptr);
}

// Under a window manager the window becomes viewable only once the manager has framed and shown
// it, and what GTK paints before that is lost (the window then stayed black for the whole load):
// the paint that counts is one made after the window is seen viewable. The manager's showing it
// brings an expose, and so a paint, of its own.
void onLaunchPaint(GdkFrameClock*, gpointer data) {
    KestrovaView* self = KESTROVA_VIEW(data);
    ViewState& state = *self->state;
    startLoadingLibrary(state);
    if (state.launchViewable) {
        scheduleStart(self);
        return;
    }
    if (toplevelIsViewable(gtk_widget_get_toplevel(GTK_WIDGET(self)))) {
        state.launchViewable = true;
        gtk_widget_queue_draw(GTK_WIDGET(self));
    }
}

gboolean launchPaintFallback(gpointer data) {
    KestrovaView* self = KESTROVA_VIEW(data);
    self->state->launchFallbackSource = 0;
    scheduleStart(self);
    return G_SOURCE_REMOVE;
}

void startAfterTheNextPaint(KestrovaView* self) {
    ViewState& state = *self->state;
    GdkFrameClock* clock = gtk_widget_get_frame_clock(GTK_WIDGET(self));
    if (clock == nullptr) {
        scheduleStart(self);
        return;
    }
    state.launchClock.reset(GDK_FRAME_CLOCK(g_object_ref(clock)));
    state.launchPaintHandler =
        g_signal_connect(clock, "after-paint", G_CALLBACK(onLaunchPaint), self);
    gtk_widget_queue_draw(GTK_WIDGET(self));
}

// A window shown before the application exists (the launcher's launch look) shows its first
// frame first: loading the application takes a while and the user sees the window meanwhile. A
// hidden window starts it right away, to be shown with the application's first frame.
void startWhenTheWindowHasPainted(KestrovaView* self) {
    ViewState& state = *self->state;
    GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(self));
    GdkWindow* window = gtk_widget_get_window(toplevel);
    if (!gtk_widget_get_visible(toplevel) || window == nullptr) {
        state.startSource = g_idle_add_full(G_PRIORITY_DEFAULT, startEngine, self, nullptr);
        return;
    }
    state.launchFallbackSource = g_timeout_add(kLaunchPaintFallbackMs, launchPaintFallback, self);
    startAfterTheNextPaint(self);
}

void kestrova_view_realize(GtkWidget* widget) {
    GTK_WIDGET_CLASS(kestrova_view_parent_class)->realize(widget);
    KestrovaView* self = KESTROVA_VIEW(widget);
    ViewState& state = *self->state;
    if (!state.started) {
        state.started = true;
        startWhenTheWindowHasPainted(self);
    }
    scheduleFirstFrame(self);
}

void kestrova_view_unrealize(GtkWidget* widget) {
    // The frame clock belongs to the toplevel being left; a later realize reconnects.
    ViewState& state = *KESTROVA_VIEW(widget)->state;
    disconnectFrameClock(state);
    if (state.launchPaintHandler != 0) {
        // The paint awaited will not come: start without it.
        scheduleStart(KESTROVA_VIEW(widget));
    }
    GTK_WIDGET_CLASS(kestrova_view_parent_class)->unrealize(widget);
}

void kestrova_view_unmap(GtkWidget* widget) {
    GTK_WIDGET_CLASS(kestrova_view_parent_class)->unmap(widget);
    // A paint that was awaited will not come while hidden.
    KestrovaView* self = KESTROVA_VIEW(widget);
    if (self->state->afterPaintHandler != 0) {
        disconnectFrameClock(*self->state);
        scheduleFirstFrame(self);
    }
}

gboolean kestrova_view_draw(GtkWidget* widget, cairo_t* cr) {
    const GdkRGBA& bg = KESTROVA_VIEW(widget)->state->background;
    cairo_save(cr);
    cairo_set_source_rgba(cr, bg.red, bg.green, bg.blue, bg.alpha);
    cairo_rectangle(cr, 0, 0, gtk_widget_get_allocated_width(widget),
                    gtk_widget_get_allocated_height(widget));
    cairo_fill(cr);
    cairo_restore(cr);
    return GTK_WIDGET_CLASS(kestrova_view_parent_class)->draw(widget, cr);
}

// Tab and Shift+Tab pass through into the application's widgets. GtkContainer's own rule for a
// container that can take the focus itself (the view does, so that keys reach the application
// before any of its widgets has the focus) is to keep it and never enter the children; then Tab
// went nowhere.
gboolean kestrova_view_focus(GtkWidget* widget, GtkDirectionType direction) {
    GtkWidget* child = gtk_bin_get_child(GTK_BIN(widget));
    if (child == nullptr || !gtk_widget_get_visible(child))
        return GTK_WIDGET_CLASS(kestrova_view_parent_class)->focus(widget, direction);
    return gtk_widget_child_focus(child, direction);
}

void kestrova_view_size_allocate(GtkWidget* widget, GtkAllocation* allocation) {
    gtk_widget_set_allocation(widget, allocation);
    GtkWidget* child = gtk_bin_get_child(GTK_BIN(widget));
    if (child != nullptr && gtk_widget_get_visible(child)) {
        gtk_widget_size_allocate(child, allocation);
    }
}

void kestrova_view_set_property(GObject* object, guint id, const GValue* value, GParamSpec* pspec) {
    KestrovaView* self = KESTROVA_VIEW(object);
    switch (id) {
        case PROP_BACKGROUND_COLOR: {
            auto* color = static_cast<const GdkRGBA*>(g_value_get_boxed(value));
            self->state->background = color != nullptr ? *color : GdkRGBA{0, 0, 0, 1};
            gtk_widget_queue_draw(GTK_WIDGET(self));
            break;
        }
        default:
            G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, pspec);
    }
}

void kestrova_view_get_property(GObject* object, guint id, GValue* value, GParamSpec* pspec) {
    KestrovaView* self = KESTROVA_VIEW(object);
    switch (id) {
        case PROP_BACKGROUND_COLOR:
            g_value_set_boxed(value, &self->state->background);
            break;
        default:
            G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, pspec);
    }
}

void kestrova_view_dispose(GObject* object) {
    ViewState& state = *KESTROVA_VIEW(object)->state;
    if (state.startSource != 0) {
        g_source_remove(state.startSource);
        state.startSource = 0;
    }
    if (state.hiddenFrameSource != 0) {
        g_source_remove(state.hiddenFrameSource);
        state.hiddenFrameSource = 0;
    }
    disconnectFrameClock(state);
    stopWaitingForLaunchPaint(state);
    // The application's widgets go first: what their destruction still starts (a page's last
    // write) is then waited for by the exit point, before the process tears down the objects
    // the application's threads use.
    G_OBJECT_CLASS(kestrova_view_parent_class)->dispose(object);
    // Once, while the application's objects still exist (dispose may run more than once).
    if (state.library && !state.exited) {
        state.exited = true;
        if (KestrovaExitFn finish = state.library->exitPoint()) {
            finish();
        }
    }
}

void kestrova_view_finalize(GObject* object) {
    KestrovaView* self = KESTROVA_VIEW(object);
    // Adopt the state so it is destroyed here: the registry's services first, then the handle,
    // and the library last, as its code may still be running destructors of the others.
    std::unique_ptr<ViewState> state(std::exchange(self->state, nullptr));
    state->registry.reset();
    state->handle.reset();
    state.reset();
    G_OBJECT_CLASS(kestrova_view_parent_class)->finalize(object);
}

}  // namespace

static void kestrova_view_class_init(KestrovaViewClass* klass) {
    GObjectClass* object_class = G_OBJECT_CLASS(klass);
    object_class->set_property = kestrova_view_set_property;
    object_class->get_property = kestrova_view_get_property;
    object_class->dispose = kestrova_view_dispose;
    object_class->finalize = kestrova_view_finalize;

    GtkWidgetClass* widget_class = GTK_WIDGET_CLASS(klass);
    widget_class->realize = kestrova_view_realize;
    widget_class->unrealize = kestrova_view_unrealize;
    widget_class->unmap = kestrova_view_unmap;
    widget_class->draw = kestrova_view_draw;
    widget_class->size_allocate = kestrova_view_size_allocate;
    widget_class->focus = kestrova_view_focus;

    properties[PROP_BACKGROUND_COLOR] = g_param_spec_boxed(
        "background-color", "Background color", "Colour painted behind the application",
        GDK_TYPE_RGBA, static_cast<GParamFlags>(G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS));
    g_object_class_install_properties(object_class, N_PROPS, properties);

    signals[SIGNAL_FIRST_FRAME] =
        g_signal_new("first-frame", kestrova_view_get_type(), G_SIGNAL_RUN_LAST, 0, nullptr,
                     nullptr, nullptr, G_TYPE_NONE, 0);
    signals[SIGNAL_STARTING] = g_signal_new("starting", kestrova_view_get_type(), G_SIGNAL_RUN_LAST,
                                            0, nullptr, nullptr, nullptr, G_TYPE_NONE, 0);
}

static void kestrova_view_init(KestrovaView* self) {
    self->state = std::make_unique<ViewState>().release();  // adopted again in finalize
    self->state->registry = std::make_unique<PluginRegistry>(GTK_WIDGET(self));
    gtk_widget_set_has_window(GTK_WIDGET(self), FALSE);
    gtk_widget_set_can_focus(GTK_WIDGET(self), TRUE);
}

KestrovaView* kestrova_view_new(KestrovaProject* project) {
    g_return_val_if_fail(KESTROVA_IS_PROJECT(project), nullptr);
    KestrovaView* self = KESTROVA_VIEW(g_object_new(kestrova_view_get_type(), nullptr));
    ViewState& state = *self->state;
    state.project.reset(KESTROVA_PROJECT(g_object_ref(project)));
    std::vector<std::string> arguments;
    for (gchar** arg = kestrova_project_get_entrypoint_arguments(project); *arg != nullptr; ++arg) {
        arguments.emplace_back(*arg);
    }
    state.handle =
        std::make_unique<EngineHandle>(GTK_WIDGET(self), *state.registry, std::move(arguments),
                                       kestrova_project_get_assets_path(project));
    return self;
}

void kestrova_view_set_background_color(KestrovaView* self, const GdkRGBA* color) {
    g_return_if_fail(KESTROVA_IS_VIEW(self));
    g_return_if_fail(color != nullptr);
    g_object_set(self, "background-color", color, nullptr);
}

void kestrova_view_get_background_color(KestrovaView* self, GdkRGBA* color) {
    g_return_if_fail(KESTROVA_IS_VIEW(self));
    g_return_if_fail(color != nullptr);
    *color = self->state->background;
}

KestrovaPluginRegistry* kestrova_view_get_registry(KestrovaView* self) {
    g_return_val_if_fail(KESTROVA_IS_VIEW(self), nullptr);
    return self->state->registry.get();
}

gboolean kestrova_view_has_first_frame(KestrovaView* self) {
    g_return_val_if_fail(KESTROVA_IS_VIEW(self), FALSE);
    return self->state->firstFrameEmitted;
}
