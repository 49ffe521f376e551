#include "my_application.h"

int main(int argc, char** argv) {
    // Everything is drawn with Cairo in software: without this GTK's X11 backend opens GL to
    // choose visuals, which maps the GL driver and its compiler (about 50 MB resident) for
    // nothing. A value the user set stays.
    g_setenv("GDK_GL", "disable", FALSE);
    g_autoptr(MyApplication) app = my_application_new();
    return g_application_run(G_APPLICATION(app), argc, argv);
}
