#include "my_application.h"

#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

#include <string>

#include "engine/project.h"
#include "engine/view.h"
#include "generated_plugin_registrant.h"
#include "window_geometry.h"

namespace {

constexpr const char* kApplicationId = "app.kestrova";
constexpr const char* kTitle = "Kestrova";
constexpr const char* kHeaderBarWindowManager = "GNOME Shell";
constexpr int kDefaultWidth = 1280;
constexpr int kDefaultHeight = 720;
constexpr const char* kViewBackground = "#000000";

}  // namespace

struct _MyApplication {
    GtkApplication parent_instance;
    // The arguments after the program name, handed to the application's entry point.
    char** entrypoint_arguments;
};

G_DEFINE_TYPE(MyApplication, my_application, GTK_TYPE_APPLICATION)

gboolean my_application_use_header_bar(gboolean is_x11_screen, const char* window_manager_name) {
    if (!is_x11_screen)
        return TRUE;
    return g_strcmp0(window_manager_name, kHeaderBarWindowManager) == 0;
}

// Shows the window only once the engine has a frame to put in it, so the user never sees it empty.
static void first_frame_cb(MyApplication* self, KestrovaView* view) {
    (void)self;
    gtk_widget_show(gtk_widget_get_toplevel(GTK_WIDGET(view)));
}

// The window's icon: the installed theme icon when the desktop has it, else the bundle's own file
// beside the program.
static void set_window_icon(GtkWindow* window) {
    if (gtk_icon_theme_has_icon(gtk_icon_theme_get_default(), kApplicationId)) {
        gtk_window_set_icon_name(window, kApplicationId);
        return;
    }
    g_autofree char* program = g_file_read_link("/proc/self/exe", nullptr);
    if (program == nullptr) {
        return;
    }
    g_autofree char* dir = g_path_get_dirname(program);
    g_autofree char* icon = g_build_filename(dir, "assets", "brand", "app.kestrova.svg", nullptr);
    if (!gtk_window_set_icon_from_file(window, icon, nullptr)) {
        gtk_window_set_icon_name(window, kApplicationId);
    }
}

static void my_application_activate(GApplication* application) {
    MyApplication* self = MY_APPLICATION(application);
    GtkWindow* window = GTK_WINDOW(gtk_application_window_new(GTK_APPLICATION(application)));

    gboolean is_x11 = FALSE;
    const char* wm_name = nullptr;
#ifdef GDK_WINDOWING_X11
    GdkScreen* screen = gtk_window_get_screen(window);
    if (GDK_IS_X11_SCREEN(screen)) {
        is_x11 = TRUE;
        wm_name = gdk_x11_screen_get_window_manager_name(screen);
    }
#endif
    if (my_application_use_header_bar(is_x11, wm_name)) {
        GtkHeaderBar* header_bar = GTK_HEADER_BAR(gtk_header_bar_new());
        gtk_widget_show(GTK_WIDGET(header_bar));
        gtk_header_bar_set_title(header_bar, kTitle);
        gtk_header_bar_set_show_close_button(header_bar, TRUE);
        gtk_window_set_titlebar(window, GTK_WIDGET(header_bar));
    } else {
        gtk_window_set_title(window, kTitle);
    }

    gtk_window_set_default_size(window, kDefaultWidth, kDefaultHeight);
    kestrova::launcher::rememberWindowGeometry(window);
    set_window_icon(window);

    g_autoptr(KestrovaProject) project = kestrova_project_new();
    kestrova_project_set_entrypoint_arguments(project, self->entrypoint_arguments);

    KestrovaView* view = kestrova_view_new(project);
    GdkRGBA background;
    gdk_rgba_parse(&background, kViewBackground);
    kestrova_view_set_background_color(view, &background);
    gtk_widget_show(GTK_WIDGET(view));
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));

    g_signal_connect_swapped(view, "first-frame", G_CALLBACK(first_frame_cb), self);
    gtk_widget_realize(GTK_WIDGET(view));

    fl_register_plugins(kestrova_view_get_registry(view));

    gtk_widget_grab_focus(GTK_WIDGET(view));
}

// Takes the command line as it is: every argument after the program name goes to the application
// unparsed, so options meant for it never trip GTK's own option handling.
static gboolean my_application_local_command_line(GApplication* application, gchar*** arguments,
                                                  int* exit_status) {
    MyApplication* self = MY_APPLICATION(application);
    gchar** argv = *arguments;
    // An exec with an empty argv has no program name to skip.
    gchar** after_program = (argv != nullptr && argv[0] != nullptr) ? argv + 1 : nullptr;
    g_strfreev(self->entrypoint_arguments);
    self->entrypoint_arguments =
        after_program != nullptr ? g_strdupv(after_program) : g_new0(gchar*, 1);

    g_autoptr(GError) error = nullptr;
    if (!g_application_register(application, nullptr, &error)) {
        g_warning("Failed to register: %s", error->message);
        *exit_status = 1;
        return TRUE;
    }

    g_application_activate(application);
    *exit_status = 0;
    return TRUE;
}

static void my_application_startup(GApplication* application) {
    G_APPLICATION_CLASS(my_application_parent_class)->startup(application);
}

static void my_application_shutdown(GApplication* application) {
    G_APPLICATION_CLASS(my_application_parent_class)->shutdown(application);
}

static void my_application_dispose(GObject* object) {
    MyApplication* self = MY_APPLICATION(object);
    g_clear_pointer(&self->entrypoint_arguments, g_strfreev);
    G_OBJECT_CLASS(my_application_parent_class)->dispose(object);
}

static void my_application_class_init(MyApplicationClass* klass) {
    G_APPLICATION_CLASS(klass)->startup = my_application_startup;
    G_APPLICATION_CLASS(klass)->activate = my_application_activate;
    G_APPLICATION_CLASS(klass)->local_command_line = my_application_local_command_line;
    G_APPLICATION_CLASS(klass)->shutdown = my_application_shutdown;
    G_OBJECT_CLASS(klass)->dispose = my_application_dispose;
}

static void my_application_init(MyApplication* self) {
    (void)self;
}

MyApplication* my_application_new(void) {
    // Set before the application object exists so GLib and the desktop see this name.
    g_set_prgname(kApplicationId);
    return MY_APPLICATION(g_object_new(my_application_get_type(), "application-id", kApplicationId,
                                       "flags", G_APPLICATION_NON_UNIQUE, nullptr));
}
