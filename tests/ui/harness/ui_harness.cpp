/*
 * Puts a widget or the whole application into one GTK window and turns the main loop by hand until
 * it has been drawn. The constructor sets the data directory before it initialises GTK, then
 * connects a draw handler that counts frames in draws_. Both show methods replace the window's
 * content and finish in waitForNextFrame, which uses runUntil to watch that counter. savePng does
 * not wait, so it belongs after a show call has returned. The destructor closes the window first
 * and then lets the main loop run dry.
 */
#include "ui/harness/ui_harness.h"
#include "support/test_paths.h"

#include <chrono>

#include <cairo.h>
#include <gtk/gtk.h>
#include <gtkmm/main.h>

#include <memory>
#include <stdexcept>

#include "engine/project.h"
#include "engine/view.h"
#include "generated_plugin_registrant.h"

namespace kestrova::testing {

namespace {

struct SurfaceDestroy {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextDestroy {
    void operator()(cairo_t* cr) const { cairo_destroy(cr); }
};

// Calling g_get_user_data_dir makes GLib cache the directory, so the comparison both fixes the
// value and detects an earlier read. A second harness in the same process passes with the same
// dataHome and throws with a different one.
void initToolkit(const std::filesystem::path& dataHome) {
    std::filesystem::create_directories(dataHome);
    const std::string wanted = std::filesystem::absolute(dataHome).string();
    g_setenv("XDG_DATA_HOME", wanted.c_str(), TRUE);
    // GLib reads the variable once per process; a directory read earlier cannot be changed.
    if (wanted != g_get_user_data_dir()) {
        throw std::runtime_error(
            "the user data directory was read before the UI harness set it "
            "to " +
            wanted + "; create the harness first");
    }
    if (!gtk_init_check(nullptr, nullptr))
        throw std::runtime_error("no display for UI tests");
    // GTK was started through its C function and no Gtk::Main object exists, so gtkmm's type
    // wrappers must be registered here before the first Gtk::Window is built.
    Gtk::Main::init_gtkmm_internals();
}

}  // namespace

UiHarness::UiHarness(UiHarnessOptions options) : options_(std::move(options)) {
    initToolkit(options_.dataHome);
    window_ = std::make_unique<Gtk::Window>();
    window_->set_default_size(options_.width, options_.height);
    // The final true connects the handler after the window's default one, so a frame is counted
    // once the children are painted. Returning false leaves the draw event unclaimed.
    window_->signal_draw().connect(
        [this](const Cairo::RefPtr<Cairo::Context>&) {
            ++draws_;
            return false;
        },
        true);
}

UiHarness::~UiHarness() {
    if (window_) {
        window_->hide();
        window_.reset();
    }
    // The view's exit waited for the database's queued writes; what they answer (a start-up
    // chore's next step) is on its way to the main loop. Let it run out, so no coroutine frame
    // of the application outlives the test: until the loop has been quiet for 150 ms, at most 3 s.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    auto quietSince = std::chrono::steady_clock::now();
    // Each dispatched event restarts the quiet period: one at 100 ms moves the earliest end to 250
    // ms. The iteration does not block, so both time limits are still checked when nothing
    // arrives, and the short sleep avoids a busy loop.
    while (std::chrono::steady_clock::now() < limit &&
           std::chrono::steady_clock::now() - quietSince < std::chrono::milliseconds(150)) {
        if (g_main_context_iteration(nullptr, FALSE)) {
            quietSince = std::chrono::steady_clock::now();
        } else {
            g_usleep(2000);
        }
    }
}

bool UiHarness::runUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // The blocking iteration below returns only when some source is ready. This empty 10 ms timer
    // wakes it regularly, otherwise an idle loop would sleep past the deadline.
    const guint tick = g_timeout_add(
        10, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        g_main_context_iteration(nullptr, TRUE);
    }
    g_source_remove(tick);
    // The condition is evaluated afresh, so one met by the last iteration still counts. The
    // predicate therefore runs once more after it first held and must tolerate that.
    return done();
}

void UiHarness::waitForNextFrame() {
    // The count is taken before the redraw is queued, so frames drawn earlier do not satisfy the
    // wait. The window has to be visible, or no draw comes and the wait ends in the exception.
    const int before = draws_;
    window_->queue_draw();
    if (!runUntil([&] { return draws_ > before; })) {
        throw std::runtime_error("the window was not drawn in time");
    }
}

void UiHarness::show(Gtk::Widget& widget) {
    // A GtkWindow holds a single child, so the previous one must go before another is added.
    if (window_->get_child() != nullptr)
        window_->remove();
    window_->add(widget);
    widget.show();
    window_->show();
    waitForNextFrame();
}

void UiHarness::showApplication(const std::vector<std::string>& arguments,
                                const std::function<void(engine::PluginRegistry&)>& beforeStart,
                                const std::filesystem::path& library) {
    if (window_->get_child() != nullptr)
        window_->remove();
    const std::filesystem::path path =
        library.empty() ? std::filesystem::path(KESTROVA_BUNDLE_DIR) / "lib" / "libmindcore.so"
                        : library;
    KestrovaProject* project = kestrova_project_new();
    kestrova_project_set_app_library_path(project, path.c_str());
    std::vector<char*> argv;
    // The entry point wants mutable char pointers, while the arguments are const. The copies are
    // complete before any pointer is taken, because a growing vector could move the strings; the
    // closing null marks the end of the list.
    std::vector<std::string> copies = arguments;
    for (auto& a : copies)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    kestrova_project_set_entrypoint_arguments(project, argv.data());
    KestrovaView* view = kestrova_view_new(project);
    g_object_unref(project);

    GdkRGBA black{0, 0, 0, 1};
    kestrova_view_set_background_color(view, &black);
    gtk_widget_show(GTK_WIDGET(view));
    gtk_container_add(GTK_CONTAINER(window_->gobj()), GTK_WIDGET(view));
    // The order runner uses: realize, register the plug-ins, and the application starts next.
    gtk_widget_realize(GTK_WIDGET(view));
    fl_register_plugins(kestrova_view_get_registry(view));
    if (beforeStart)
        beforeStart(*kestrova_view_get_registry(view));
    gtk_widget_grab_focus(GTK_WIDGET(view));

    // The engine's first frame is awaited before the window is shown, so the window frame awaited
    // afterwards has application content to paint.
    if (!runUntil([&] { return kestrova_view_has_first_frame(view) != FALSE; })) {
        throw std::runtime_error("the application gave no first frame");
    }
    window_->show();
    waitForNextFrame();
}

void UiHarness::savePng(const std::filesystem::path& png) {
    if (png.has_parent_path())
        std::filesystem::create_directories(png.parent_path());
    // The allocated size is used, not the requested options, so the image matches the window as
    // GTK laid it out.
    GtkWidget* widget = GTK_WIDGET(window_->gobj());
    const int width = gtk_widget_get_allocated_width(widget);
    const int height = gtk_widget_get_allocated_height(widget);
    std::unique_ptr<cairo_surface_t, SurfaceDestroy> surface(
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
    {
        // The inner scope destroys the drawing context before the surface is written out.
        std::unique_ptr<cairo_t, ContextDestroy> cr(cairo_create(surface.get()));
        gtk_widget_draw(widget, cr.get());
    }
    const cairo_status_t status = cairo_surface_write_to_png(surface.get(), png.c_str());
    if (status != CAIRO_STATUS_SUCCESS) {
        throw std::runtime_error("cannot write " + png.string() + ": " +
                                 cairo_status_to_string(status));
    }
}

}  // namespace kestrova::testing
