#include <gdk/gdk.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "core/platform/glib_slices_from_malloc.h"
#include "core/platform/long_blocks_mapped.h"
#include "my_application.h"

namespace {

// What may still run once the main loop has ended waits on something outside (a keyring that
// does not answer, the network, a model), and the exit would wait with it when it joins those
// threads. The notes' own writes were waited for before the quit.
constexpr auto kExitBound = std::chrono::seconds(1);

void endWithin(int status) {
    std::thread([status] {
        std::this_thread::sleep_for(kExitBound);
        _exit(status);
    }).detach();
}

}  // namespace

int main(int argc, char** argv) {
    // Everything is drawn with Cairo in software: without this GTK's X11 backend opens GL to
    // choose visuals, which maps the GL driver and its compiler (about 50 MB resident) for
    // nothing. A value the user set stays.
    g_setenv("GDK_GL", "disable", FALSE);
    g_autoptr(MyApplication) app = my_application_new();
    const int status = g_application_run(G_APPLICATION(app), argc, argv);
    // The window goes at once, whatever the exit still waits for.
    for (GList* window = gtk_application_get_windows(GTK_APPLICATION(app)); window != nullptr;
         window = window->next)
        gtk_widget_hide(GTK_WIDGET(window->data));
    if (GdkDisplay* display = gdk_display_get_default())
        gdk_display_flush(display);
    // Torn down only now that the loop has ended: the application's exit point runs (it waits for
    // its last writes) while every object of the process still exists, and none of its timers or
    // idle callbacks can run any more over the widgets that go with the window.
    GList* windows = g_list_copy(gtk_application_get_windows(GTK_APPLICATION(app)));
    for (GList* window = windows; window != nullptr; window = window->next)
        gtk_widget_destroy(GTK_WIDGET(window->data));
    g_list_free(windows);
    endWithin(status);
    return status;
}
