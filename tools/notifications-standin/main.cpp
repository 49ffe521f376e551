// notifications-standin: serves the desktop notification interface on the session bus and prints
// every Notify call, until interrupted.
#include <glib-unix.h>

#include <cstdio>
#include <cstring>
#include <exception>

#include "notifications_standin.h"

namespace {
constexpr const char* kUsage =
    "usage: notifications-standin\n"
    "Serves org.freedesktop.Notifications on the session bus and prints every Notify call,\n"
    "until interrupted. It takes no options.\n";
}  // namespace

int main(int argc, char** argv) {
    if (argc > 1) {
        // Only the first argument is looked at: it is either a request for help or an error.
        if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        std::fprintf(stderr, "notifications-standin: unknown option %s\n%s", argv[1], kUsage);
        return 2;
    }
    try {
        // The constructor returns once the bus name is owned and throws otherwise, so the
        // "serving" line below is printed only after a successful start.
        kestrova::tools::NotificationsStandin standin;
        standin.setEcho(true);
        GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
        const auto quit = [](gpointer l) -> gboolean {
            g_main_loop_quit(static_cast<GMainLoop*>(l));
            return G_SOURCE_REMOVE;
        };
        // GLib runs this callback from the main loop and not inside the signal handler, so it may
        // call ordinary functions.
        g_unix_signal_add(SIGINT, quit, loop);
        g_unix_signal_add(SIGTERM, quit, loop);
        std::printf("notifications-standin: serving org.freedesktop.Notifications\n");
        // Output to a pipe is buffered in blocks, so a waiting script would not see the line
        // without this.
        std::fflush(stdout);
        g_main_loop_run(loop);
        g_main_loop_unref(loop);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "notifications-standin: %s\n", e.what());
        return 1;
    }
}
