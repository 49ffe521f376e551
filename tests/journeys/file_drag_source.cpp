// A second program on the display for the journeys: a small window whose patch drags the file
// named on the command line as text/uri-list to whatever takes it, as a file manager does. It
// tells the journey on standard output where the patch is on the screen ("at X Y W H"), when a
// drag began ("lifted") and when it ended ("ended", then it quits).
#include <gtk/gtk.h>

#include <cstdio>

namespace {

gchar* fileUri = nullptr;

void say(const char* line) {
    std::printf("%s\n", line);
    std::fflush(stdout);
}

void dataGet(GtkWidget*, GdkDragContext*, GtkSelectionData* data, guint, guint, gpointer) {
    gchar* uris[] = {fileUri, nullptr};
    gtk_selection_data_set_uris(data, uris);
}

gboolean mapped(GtkWidget* patch, GdkEvent*, gpointer) {
    // Said once the window manager has placed the window and the patch has its size.
    g_timeout_add(
        100,
        [](gpointer widget) -> gboolean {
            auto* w = GTK_WIDGET(widget);
            GtkWidget* toplevel = gtk_widget_get_toplevel(w);
            int ox = 0, oy = 0, x = 0, y = 0;
            gdk_window_get_origin(gtk_widget_get_window(toplevel), &ox, &oy);
            gtk_widget_translate_coordinates(w, toplevel, 0, 0, &x, &y);
            std::printf("at %d %d %d %d\n", ox + x, oy + y, gtk_widget_get_allocated_width(w),
                        gtk_widget_get_allocated_height(w));
            std::fflush(stdout);
            return G_SOURCE_REMOVE;
        },
        patch);
    return FALSE;
}

}  // namespace

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: file_drag_source FILE\n");
        return 2;
    }
    fileUri = g_filename_to_uri(argv[1], nullptr, nullptr);
    if (fileUri == nullptr) {
        std::fprintf(stderr, "not an absolute file name: %s\n", argv[1]);
        return 2;
    }
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "File source");
    gtk_window_set_default_size(GTK_WINDOW(window), 240, 140);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    GtkWidget* patch = gtk_event_box_new();
    gtk_container_add(GTK_CONTAINER(patch), gtk_label_new("Drag this file"));
    gtk_container_add(GTK_CONTAINER(window), patch);

    GtkTargetEntry uriList = {const_cast<gchar*>("text/uri-list"), 0, 0};
    gtk_drag_source_set(patch, GDK_BUTTON1_MASK, &uriList, 1, GDK_ACTION_COPY);
    g_signal_connect(patch, "drag-data-get", G_CALLBACK(dataGet), nullptr);
    g_signal_connect(patch, "drag-begin",
                     G_CALLBACK(+[](GtkWidget*, GdkDragContext*, gpointer) { say("lifted"); }),
                     nullptr);
    g_signal_connect(patch, "drag-end", G_CALLBACK(+[](GtkWidget*, GdkDragContext*, gpointer) {
                         say("ended");
                         gtk_main_quit();
                     }),
                     nullptr);
    g_signal_connect(patch, "map-event", G_CALLBACK(mapped), nullptr);
    gtk_widget_add_events(patch, GDK_STRUCTURE_MASK);

    gtk_widget_show_all(window);
    gtk_main();
    g_free(fileUri);
    return 0;
}
