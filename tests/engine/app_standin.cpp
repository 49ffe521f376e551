// A stand-in for the application library, loaded by the engine view in tests. Its entry point
// records what it was given and what the window looked like around the first frame into a JSON
// report, and sets a plain root widget. The arguments of later starts that the launcher hands
// over are added to the report as they come ("forwarded").
//
// Environment:
//   KESTROVA_STANDIN_REPORT  file that receives the report (written at entry, rewritten once the
//                            window has been drawn after the first frame)
//   KESTROVA_STANDIN_QUIT    when set, quits the default GApplication after the final report
//   KESTROVA_STANDIN_HOLD    when set, waits until this file exists before quitting
//   KESTROVA_STANDIN_STUCK   when set, a thread of the library waits for an answer that never
//                            comes (a keyring call with no Secret Service on the bus), and the
//                            process's exit joins it
//   KESTROVA_STANDIN_SNAPSHOT  when set, receives (as PNG) what the view showed on screen when the
//                            entry point was called
//
// Built with binding_report.cpp, it reports which of the process's definitions of
// kestrova_standin_binding its call reached ("binding").
#include <gtk/gtk.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <future>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "engine/engine_api.h"
#include "engine/view.h"

extern "C" const char* kestrova_standin_binding_reached() __attribute__((weak));

namespace {

using nlohmann::json;

struct Probe {
    kestrova::engine::EngineHandle* engine = nullptr;
    json report;
    int firstFrames = 0;
    bool finished = false;
};

// Lives for the rest of the process: the signal handlers below point at it.
Probe& probe() {
    static Probe instance;
    return instance;
}

void writeReport() {
    const char* path = g_getenv("KESTROVA_STANDIN_REPORT");
    if (path == nullptr)
        return;
    const std::string tmp = std::string(path) + ".tmp";
    {
        std::ofstream out(tmp);
        out << probe().report.dump(2);
    }
    // Readers poll for the file: it must appear complete.
    std::rename(tmp.c_str(), path);
}

gboolean quitWhenReleased(gpointer) {
    const char* hold = g_getenv("KESTROVA_STANDIN_HOLD");
    if (hold != nullptr && !g_file_test(hold, G_FILE_TEST_EXISTS))
        return G_SOURCE_CONTINUE;
    if (GApplication* app = g_application_get_default())
        g_application_quit(app);
    return G_SOURCE_REMOVE;
}

gboolean finish(gpointer) {
    Probe& p = probe();
    GtkWindow* window = p.engine->window();
    json& r = p.report;
    r["firstFrames"] = p.firstFrames;
    r["width"] = gtk_widget_get_allocated_width(GTK_WIDGET(window));
    r["height"] = gtk_widget_get_allocated_height(GTK_WIDGET(window));
    const char* title = gtk_window_get_title(window);
    r["title"] = title != nullptr ? json(title) : json(nullptr);
    GtkWidget* titlebar = gtk_window_get_titlebar(window);
    r["headerBar"] = titlebar != nullptr && GTK_IS_HEADER_BAR(titlebar);
    if (titlebar != nullptr && GTK_IS_HEADER_BAR(titlebar)) {
        GtkHeaderBar* bar = GTK_HEADER_BAR(titlebar);
        r["headerBarTitle"] = gtk_header_bar_get_title(bar);
        r["headerBarCloseButton"] = static_cast<bool>(gtk_header_bar_get_show_close_button(bar));
    }
    r["viewHasFocus"] = gtk_window_get_focus(window) == p.engine->view();
    GdkRGBA bg;
    kestrova_view_get_background_color(KESTROVA_VIEW(p.engine->view()), &bg);
    r["background"] = {bg.red, bg.green, bg.blue, bg.alpha};
    r["plugins"] = p.engine->registry().registeredPlugins();
    if (GApplication* app = g_application_get_default()) {
        r["applicationId"] = g_application_get_application_id(app);
        r["applicationFlags"] = static_cast<int>(g_application_get_flags(app));
        r["applicationType"] = G_OBJECT_TYPE_NAME(app);
    }
    const char* prgname = g_get_prgname();
    r["prgname"] = prgname != nullptr ? json(prgname) : json(nullptr);
    writeReport();
    if (g_getenv("KESTROVA_STANDIN_QUIT") != nullptr) {
        g_timeout_add(20, quitWhenReleased, nullptr);
    }
    return G_SOURCE_REMOVE;
}

gboolean onWindowDrawn(GtkWidget*, cairo_t*, gpointer) {
    Probe& p = probe();
    if (p.firstFrames > 0 && !p.finished) {
        p.finished = true;
        g_idle_add(finish, nullptr);
    }
    return FALSE;
}

void onFirstFrame(KestrovaView*, gpointer) {
    Probe& p = probe();
    ++p.firstFrames;
    p.report["firstFrames"] = p.firstFrames;
    GtkWindow* window = p.engine->window();
    p.report["windowVisibleAfterFirstFrame"] =
        window != nullptr && gtk_widget_get_visible(GTK_WIDGET(window));
    // The window was on screen before the first frame and has drawn it already: one more frame
    // shows what it looks like afterwards.
    if (window != nullptr)
        gtk_widget_queue_draw(GTK_WIDGET(window));
}

// What the X server shows of the view: the launcher's drawing there before this library started.
void saveSnapshot(GtkWidget* view) {
    const char* path = g_getenv("KESTROVA_STANDIN_SNAPSHOT");
    GdkWindow* window = gtk_widget_get_window(view);
    if (path == nullptr || window == nullptr || !gtk_widget_get_mapped(view))
        return;
    GtkAllocation area;
    gtk_widget_get_allocation(view, &area);
    GdkPixbuf* pixels = gdk_pixbuf_get_from_window(window, area.x, area.y, area.width, area.height);
    if (pixels != nullptr) {
        gdk_pixbuf_save(pixels, path, "png", nullptr, nullptr);
        g_object_unref(pixels);
    }
}

}  // namespace

// Joined when the process's static objects go, as a worker pool is.
struct StuckCall {
    std::promise<void> answer;  // never given
    std::thread thread{[waiting = answer.get_future()] { waiting.wait(); }};
    ~StuckCall() { thread.join(); }
};

extern "C" KESTROVA_EXPORT void kestrova_entry(kestrova::engine::EngineHandle* engine, int argc,
                                               const char* const* argv) {
    Probe& p = probe();
    p = Probe{};
    p.engine = engine;
    if (g_getenv("KESTROVA_STANDIN_STUCK") != nullptr) {
        static StuckCall stuck;
    }
    json args = json::array();
    for (int i = 0; i < argc; ++i)
        args.push_back(argv[i]);
    p.report["argv"] = args;
    p.report["argvTerminated"] = argv[argc] == nullptr;
    p.report["handleArguments"] = engine->arguments();
    p.report["pid"] = static_cast<int>(getpid());
    if (kestrova_standin_binding_reached != nullptr)
        p.report["binding"] = kestrova_standin_binding_reached();
    GtkWindow* window = engine->window();
    p.report["windowAtEntry"] = window != nullptr;
    p.report["windowVisibleAtEntry"] =
        window != nullptr && gtk_widget_get_visible(GTK_WIDGET(window));
    p.report["windowMappedAtEntry"] =
        window != nullptr && gtk_widget_get_mapped(GTK_WIDGET(window));
    saveSnapshot(engine->view());
    p.report["pluginsAtEntry"] = engine->registry().registeredPlugins();

    GtkWidget* root = gtk_drawing_area_new();
    gtk_widget_set_name(root, "kestrova-standin-root");
    engine->setRootWidget(root);

    // Connected after the launcher's own handler.
    g_signal_connect(engine->view(), "first-frame", G_CALLBACK(onFirstFrame), nullptr);
    if (window != nullptr) {
        g_signal_connect_after(window, "draw", G_CALLBACK(onWindowDrawn), nullptr);
    }
    p.report["forwarded"] = json::array();
    engine->messenger().setHandler(kestrova::engine::kCommandLineChannel,
                                   [](const kestrova::engine::MethodCall& call,
                                      std::shared_ptr<kestrova::engine::MethodReply> reply) {
                                       Probe& p = probe();
                                       p.report["forwarded"].push_back(call.arguments);
                                       p.report["forwardedMethod"] = call.method;
                                       GtkWindow* shown = p.engine->window();
                                       p.report["windowVisibleWhenForwarded"] =
                                           shown != nullptr &&
                                           gtk_widget_get_visible(GTK_WIDGET(shown));
                                       writeReport();
                                       reply->success();
                                   });
    writeReport();
}
