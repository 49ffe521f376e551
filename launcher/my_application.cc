#include "my_application.h"

#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

#include <pango/pangocairo.h>

#include <ctime>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "app_icons.h"
#include "engine/engine_api.h"
#include "engine/method_channel.h"
#include "engine/project.h"
#include "engine/view.h"
#include "generated_plugin_registrant.h"
#include "launch_screen.h"
#include "profile_lock.h"
#include "running_window.h"
#include "window_geometry.h"

namespace {

constexpr const char* kApplicationId = "app.kestrova";
// Lets a test (or a second profile during development) run an instance of its own beside the
// user's: the bus name decides which running instance a start hands over to.
constexpr const char* kApplicationIdEnv = "KESTROVA_APPLICATION_ID";
// The platform-data key that carries a later start's arguments to the running instance.
constexpr const char* kArgumentsKey = "kestrova-arguments";
constexpr const char* kTitle = "Kestrova";
constexpr const char* kHeaderBarWindowManager = "GNOME Shell";
constexpr int kDefaultWidth = 1280;
constexpr int kDefaultHeight = 720;
constexpr const char* kViewBackground = "#000000";
// How often a start that found the profile in use looks whether it has come free.
constexpr guint kProfileRetryMs = 250;

}  // namespace

struct _MyApplication {
    GtkApplication parent_instance;
    // The arguments after the program name, handed to the application's entry point.
    char** entrypoint_arguments;
    // The window's engine view once it exists (the window owns it).
    KestrovaView* view;
    // Later starts' arguments (each a GStrv) that came before the application had its first
    // frame, and so before it could take them.
    GPtrArray* waiting_command_lines;
    // What the window shows until the application's own content is in the view.
    kestrova::launcher::LaunchLook launch_look;
    // While another process holds the profile: the window that says so, and the timer that
    // starts this one once the profile is free.
    GtkWidget* profile_busy_window;
    guint profile_retry;
};

G_DEFINE_TYPE(MyApplication, my_application, GTK_TYPE_APPLICATION)

gboolean my_application_use_header_bar(gboolean is_x11_screen, const char* window_manager_name) {
    if (!is_x11_screen)
        return TRUE;
    return g_strcmp0(window_manager_name, kHeaderBarWindowManager) == 0;
}

// Hands a later start's arguments to the application in the window, which decides what they mean
// (the capture box, a link).
static void send_command_line(const gchar* const* argv) {
    std::vector<std::string> arguments;
    for (const gchar* const* arg = argv; *arg != nullptr; ++arg)
        arguments.emplace_back(*arg);
    kestrova::engine::Messenger::instance().send(
        kestrova::engine::kCommandLineChannel, {"handle", nlohmann::json(arguments)},
        [](const kestrova::engine::MethodResponse& response) {
            if (!response.isSuccess())
                g_debug("A later start's arguments were not taken: %s", response.errorCode.c_str());
        });
}

static void set_window_icon(GtkWindow* window);

// The icon waits until the application's first screen is up: decoding it (an SVG through
// gdk-pixbuf, whose loader is opened for it) took several milliseconds of the main thread, before
// the first map at first and then while the database opened, when the start's next steps waited
// for the main thread. The window manager takes it when it comes.
constexpr guint kIconDelayMs = 1000;

static gboolean set_icon_when_shown(gpointer data) {
    // A window closed meanwhile is left alone.
    g_autoptr(GObject) window = static_cast<GObject*>(g_weak_ref_get(static_cast<GWeakRef*>(data)));
    if (window != nullptr)
        set_window_icon(GTK_WINDOW(window));
    return G_SOURCE_REMOVE;
}

static void free_window_ref(gpointer data) {
    g_weak_ref_clear(static_cast<GWeakRef*>(data));
    g_free(data);
}

// With KESTROVA_STARTUP_PROBE set (scripts/startup-probe), the window's first map is written to
// stderr on CLOCK_MONOTONIC, the clock the probe's bare baselines use.
static gboolean probe_map_cb(GtkWidget* window, GdkEvent*, gpointer) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    g_printerr("probe map %lld\n",
               static_cast<long long>(now.tv_sec) * 1000000 + now.tv_nsec / 1000);
    g_signal_handlers_disconnect_by_func(window, reinterpret_cast<gpointer>(probe_map_cb), nullptr);
    return FALSE;
}

// The application has drawn its first frame in the window, which has shown the launch look until
// then.
static void first_frame_cb(MyApplication* self, KestrovaView* view) {
    GtkWidget* window = gtk_widget_get_toplevel(GTK_WIDGET(view));
    auto* ref = g_new0(GWeakRef, 1);
    g_weak_ref_init(ref, window);
    g_timeout_add_full(G_PRIORITY_DEFAULT_IDLE, kIconDelayMs, set_icon_when_shown, ref,
                       free_window_ref);
    // The application's entry point has run by now, so it can take what waited.
    for (guint i = 0; i < self->waiting_command_lines->len; ++i)
        send_command_line(static_cast<gchar**>(g_ptr_array_index(self->waiting_command_lines, i)));
    g_ptr_array_set_size(self->waiting_command_lines, 0);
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

// The view is empty until the application sets its content (the splash, first): meanwhile it
// wears the splash's look, drawn by the launcher.
static gboolean draw_launch_look_cb(GtkWidget* view, cairo_t* cr, gpointer data) {
    if (gtk_bin_get_child(GTK_BIN(view)) != nullptr)
        return FALSE;
    kestrova::launcher::paintLaunchScreen(cr, gtk_widget_get_allocated_width(view),
                                          gtk_widget_get_allocated_height(view),
                                          MY_APPLICATION(data)->launch_look);
    return FALSE;
}

// Registering the plug-ins waits until the window has painted: the application needs them only
// once it starts. The application library is still loading on its thread then, and the icon
// theme is read meanwhile.
static void register_plugins_cb(KestrovaView* view, gpointer) {
    kestrova::launcher::prepareIconTheme(kApplicationId);
    fl_register_plugins(kestrova_view_get_registry(view));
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
    if (g_getenv("KESTROVA_STARTUP_PROBE") != nullptr)
        g_signal_connect(window, "map-event", G_CALLBACK(probe_map_cb), nullptr);
    kestrova::launcher::rememberWindowGeometry(window);

    g_autoptr(KestrovaProject) project = kestrova_project_new();
    kestrova_project_set_entrypoint_arguments(project, self->entrypoint_arguments);

    KestrovaView* view = kestrova_view_new(project);
    self->view = view;
    g_object_add_weak_pointer(G_OBJECT(view), reinterpret_cast<gpointer*>(&self->view));
    GdkRGBA background;
    gdk_rgba_parse(&background, kViewBackground);
    kestrova_view_set_background_color(view, &background);
    gtk_widget_show(GTK_WIDGET(view));
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));

    self->launch_look = kestrova::launcher::launchLookFor(
        kestrova::launcher::launchPrefersDark(kestrova::launcher::readDesktopBrightnessHints()));
    g_signal_connect_after(view, "draw", G_CALLBACK(draw_launch_look_cb), self);
    g_signal_connect_swapped(view, "first-frame", G_CALLBACK(first_frame_cb), self);
    g_signal_connect(view, "starting", G_CALLBACK(register_plugins_cb), nullptr);

    gtk_widget_grab_focus(GTK_WIDGET(view));
    // The window shows at once, before the application library loads: the view starts it after
    // this first paint.
    gtk_widget_show(GTK_WIDGET(window));
}

// The busy window's harmless answer: bring the window that holds the notes forward.
constexpr gint kShowOpenWindowResponse = 1;

static void profile_busy_response_cb(GtkDialog* dialog, gint response, gpointer data) {
    MyApplication* self = MY_APPLICATION(data);
    if (response == kShowOpenWindowResponse) {
        // The window stays and this start keeps waiting; only Quit (or closing it) ends it.
        const long holder =
            kestrova::launcher::profileLockHolder(kestrova::launcher::profileDirectory());
        if (!kestrova::launcher::bringProcessWindowForward(
                gtk_widget_get_screen(GTK_WIDGET(dialog)), holder, gtk_get_current_event_time())) {
            gtk_message_dialog_format_secondary_text(
                GTK_MESSAGE_DIALOG(dialog),
                "The open Kestrova window isn't on this screen, perhaps in another session. Close "
                "it there and this window opens your notes; two windows at once would overwrite "
                "each other's changes.");
        }
        return;
    }
    g_clear_handle_id(&self->profile_retry, g_source_remove);
    self->profile_busy_window = nullptr;
    // The last window going ends the application: nothing of it ever started here.
    gtk_widget_destroy(GTK_WIDGET(dialog));
}

static gboolean retry_profile_cb(gpointer data);

// Tells the user why no window of notes opens: a second writer would overwrite the first one's
// text without a word. This start goes on by itself once the other process has ended.
static void show_profile_busy(MyApplication* self, const std::string& folder) {
    g_message("Kestrova is already open with the notes in %s; waiting until it closes",
              folder.c_str());
    GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_INFO,
                                               GTK_BUTTONS_NONE, "Kestrova is already open");
    gtk_message_dialog_format_secondary_text(
        GTK_MESSAGE_DIALOG(dialog),
        "Another Kestrova window is using the same notes, perhaps in another session. Close it "
        "and this window opens your notes; two windows at once would overwrite each other's "
        "changes.");
    // The focused and default answer is the harmless one: a key typed at this window (a space, a
    // Return meant for the other one) must not end this start.
    GtkWidget* quit = gtk_dialog_add_button(GTK_DIALOG(dialog), "Quit", GTK_RESPONSE_CLOSE);
    gtk_widget_set_can_default(quit, FALSE);
    GtkWidget* show =
        gtk_dialog_add_button(GTK_DIALOG(dialog), "Show the open window", kShowOpenWindowResponse);
    gtk_widget_set_can_default(show, TRUE);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), kShowOpenWindowResponse);
    gtk_widget_grab_focus(show);
    gtk_window_set_title(GTK_WINDOW(dialog), kTitle);
    gtk_window_set_application(GTK_WINDOW(dialog), GTK_APPLICATION(self));
    g_signal_connect(dialog, "response", G_CALLBACK(profile_busy_response_cb), self);
    self->profile_busy_window = dialog;
    self->profile_retry = g_timeout_add(kProfileRetryMs, retry_profile_cb, self);
    gtk_widget_show(dialog);
}

// Opens the window once this process holds the profile; a profile that cannot be locked at all
// (a read-only home) is left to the application, which says what it cannot write.
static void start_with_profile(MyApplication* self) {
    const std::string folder = kestrova::launcher::profileDirectory();
    std::string detail;
    switch (kestrova::launcher::takeProfileLock(folder, &detail)) {
        case kestrova::launcher::ProfileLock::heldElsewhere:
            show_profile_busy(self, folder);
            return;
        case kestrova::launcher::ProfileLock::unavailable:
            g_warning("The notes in %s are not locked for this window: %s", folder.c_str(),
                      detail.c_str());
            break;
        case kestrova::launcher::ProfileLock::taken:
            break;
    }
    g_application_activate(G_APPLICATION(self));
}

static gboolean retry_profile_cb(gpointer data) {
    MyApplication* self = MY_APPLICATION(data);
    if (kestrova::launcher::takeProfileLock(kestrova::launcher::profileDirectory()) ==
        kestrova::launcher::ProfileLock::heldElsewhere)
        return G_SOURCE_CONTINUE;
    self->profile_retry = 0;
    // The main window first: the application ends when its last window goes.
    g_application_activate(G_APPLICATION(self));
    if (GtkWidget* busy = std::exchange(self->profile_busy_window, nullptr))
        gtk_widget_destroy(busy);
    return G_SOURCE_REMOVE;
}

// Takes the command line as it is: every argument after the program name goes to the application
// unparsed, so options meant for it never trip GTK's or GLib's own option handling. The first
// start owns the application id on the session bus and opens the window; a later start hands its
// arguments to that instance and ends. A start that owns the id on another bus (or none) finds the
// profile locked and waits, so only one process ever writes the database.
static gboolean my_application_local_command_line(GApplication* application, gchar*** arguments,
                                                  int* exit_status) {
    MyApplication* self = MY_APPLICATION(application);
    gchar** argv = *arguments;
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
    if (!g_application_get_is_remote(application)) {
        start_with_profile(self);
        *exit_status = 0;
        return TRUE;
    }
    // GApplication sends the command line to the running instance and returns its answer. It is
    // given the program name alone: the arguments travel in the platform data, so its option
    // parser never sees (and never acts on) them.
    gchar* program_only[] = {
        const_cast<gchar*>(argv != nullptr && argv[0] != nullptr ? argv[0] : "runner"), nullptr};
    gchar** forwarded = g_strdupv(program_only);
    const gboolean handled = G_APPLICATION_CLASS(my_application_parent_class)
                                 ->local_command_line(application, &forwarded, exit_status);
    g_strfreev(forwarded);
    return handled;
}

// On the starting side, before the command line is sent: its arguments, exactly as given.
static void my_application_add_platform_data(GApplication* application, GVariantBuilder* builder) {
    G_APPLICATION_CLASS(my_application_parent_class)->add_platform_data(application, builder);
    MyApplication* self = MY_APPLICATION(application);
    g_variant_builder_add(builder, "{sv}", kArgumentsKey,
                          g_variant_new_bytestring_array(
                              const_cast<const gchar* const*>(self->entrypoint_arguments), -1));
}

// In the running instance: a later start's command line. The window comes to the front and the
// application hears the arguments; without a window yet they start it.
static int my_application_command_line(GApplication* application,
                                       GApplicationCommandLine* command_line) {
    MyApplication* self = MY_APPLICATION(application);
    g_autoptr(GVariant) platform = g_application_command_line_get_platform_data(command_line);
    g_autoptr(GVariant) sent =
        platform != nullptr
            ? g_variant_lookup_value(platform, kArgumentsKey, G_VARIANT_TYPE_BYTESTRING_ARRAY)
            : nullptr;
    g_auto(GStrv) arguments = nullptr;
    if (sent != nullptr) {
        arguments = g_variant_dup_bytestring_array(sent, nullptr);
    } else {
        gint argc = 0;
        g_auto(GStrv) argv = g_application_command_line_get_arguments(command_line, &argc);
        arguments = g_strdupv(argc > 0 ? argv + 1 : argv);
    }
    if (self->profile_busy_window != nullptr) {
        // Still waiting for the profile: the arguments follow the first frame.
        gtk_window_present(GTK_WINDOW(self->profile_busy_window));
        g_ptr_array_add(self->waiting_command_lines, g_steal_pointer(&arguments));
        return 0;
    }
    if (self->view == nullptr) {
        g_strfreev(self->entrypoint_arguments);
        self->entrypoint_arguments = g_steal_pointer(&arguments);
        g_application_activate(application);
        return 0;
    }
    if (kestrova_view_has_first_frame(self->view)) {
        gtk_window_present(GTK_WINDOW(gtk_widget_get_toplevel(GTK_WIDGET(self->view))));
        send_command_line(arguments);
    } else {
        // The window shows with its first frame; the arguments follow then.
        g_ptr_array_add(self->waiting_command_lines, g_steal_pointer(&arguments));
    }
    return 0;
}

// Only the first start, which opens the window, gets here (a later one hands its arguments over
// and ends).
static void my_application_startup(GApplication* application) {
    // Pango reads fontconfig's configuration on a thread of its own once the main thread's first
    // font map exists. Made here, that read runs beside GTK's start and the application's load;
    // made by the application's first text, the main thread waited for it there.
    pango_cairo_font_map_get_default();
    G_APPLICATION_CLASS(my_application_parent_class)->startup(application);
}

static void my_application_shutdown(GApplication* application) {
    G_APPLICATION_CLASS(my_application_parent_class)->shutdown(application);
}

static void my_application_dispose(GObject* object) {
    MyApplication* self = MY_APPLICATION(object);
    g_clear_handle_id(&self->profile_retry, g_source_remove);
    g_clear_pointer(&self->entrypoint_arguments, g_strfreev);
    if (self->view != nullptr) {
        g_object_remove_weak_pointer(G_OBJECT(self->view),
                                     reinterpret_cast<gpointer*>(&self->view));
        self->view = nullptr;
    }
    G_OBJECT_CLASS(my_application_parent_class)->dispose(object);
}

static void my_application_finalize(GObject* object) {
    g_clear_pointer(&MY_APPLICATION(object)->waiting_command_lines, g_ptr_array_unref);
    G_OBJECT_CLASS(my_application_parent_class)->finalize(object);
}

static void my_application_class_init(MyApplicationClass* klass) {
    G_APPLICATION_CLASS(klass)->startup = my_application_startup;
    G_APPLICATION_CLASS(klass)->activate = my_application_activate;
    G_APPLICATION_CLASS(klass)->local_command_line = my_application_local_command_line;
    G_APPLICATION_CLASS(klass)->add_platform_data = my_application_add_platform_data;
    G_APPLICATION_CLASS(klass)->command_line = my_application_command_line;
    G_APPLICATION_CLASS(klass)->shutdown = my_application_shutdown;
    G_OBJECT_CLASS(klass)->dispose = my_application_dispose;
    G_OBJECT_CLASS(klass)->finalize = my_application_finalize;
}

static void my_application_init(MyApplication* self) {
    self->waiting_command_lines =
        g_ptr_array_new_with_free_func(reinterpret_cast<GDestroyNotify>(g_strfreev));
}

MyApplication* my_application_new(void) {
    // Set before the application object exists so GLib and the desktop see this name.
    g_set_prgname(kApplicationId);
    const char* id = g_getenv(kApplicationIdEnv);
    if (id == nullptr || !g_application_id_is_valid(id))
        id = kApplicationId;
    return MY_APPLICATION(g_object_new(my_application_get_type(), "application-id", id, "flags",
                                       G_APPLICATION_HANDLES_COMMAND_LINE, nullptr));
}
