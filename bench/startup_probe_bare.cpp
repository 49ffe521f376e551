// The bare baselines of the start-up probe (scripts/startup-probe): a plain GTK window, and a
// plain GTK program that opens the notes database and lists its notes in a tree view. Each prints
// "probe map <µs>" when its window maps and, with a database, "probe list <µs>" when the list has
// drawn, both on CLOCK_MONOTONIC, so the script can compare them with the app's own lines.
//
// usage: startup_probe_bare            (window only)
//        startup_probe_bare <database>  (window and note list)
#include <gtk/gtk.h>
#include <sqlite3.h>
#include <stdio.h>
#include <string.h>
#include <time.h>

namespace {

long long nowMicros() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000000 + t.tv_nsec / 1000;
}

bool listDrawn = false;

gboolean onMap(GtkWidget*, GdkEvent*, gpointer) {
    fprintf(stderr, "probe map %lld\n", nowMicros());
    return FALSE;
}

gboolean onListDraw(GtkWidget*, cairo_t*, gpointer) {
    if (!listDrawn) {
        listDrawn = true;
        fprintf(stderr, "probe list %lld\n", nowMicros());
    }
    return FALSE;
}

// What the app's home list reads, in its order: live notes, pinned first, newest first.
GtkListStore* readNotes(const char* path) {
    GtkListStore* store = gtk_list_store_new(2, G_TYPE_STRING, G_TYPE_STRING);
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path, &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        fprintf(stderr, "cannot open %s\n", path);
        sqlite3_close(db);
        return store;
    }
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT title, preview FROM thoughts WHERE archived = 0 AND deleted = 0 "
                       "AND insight_id IS NULL ORDER BY pinned_at DESC, created_at DESC",
                       -1, &statement, nullptr);
    while (statement != nullptr && sqlite3_step(statement) == SQLITE_ROW) {
        GtkTreeIter iter;
        gtk_list_store_insert_with_values(
            store, &iter, -1, 0, reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)),
            1, reinterpret_cast<const char*>(sqlite3_column_text(statement, 1)), -1);
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return store;
}

}  // namespace

const char* const kUsage =
    "usage: startup_probe_bare [<database>]\n"
    "Opens a plain GTK window (and, given a notes database, lists its notes) and prints\n"
    "\"probe map <us>\" and \"probe list <us>\" on CLOCK_MONOTONIC; scripts/startup-probe runs "
    "it.\n";

int main(int argc, char** argv) {
    // Looked at before GTK's own options: --help needs no display, and a typo must not be opened
    // as a database.
    for (int i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "--help") == 0 || strcmp(argv[i], "-h") == 0) {
            fputs(kUsage, stdout);
            return 0;
        }
        if (argv[i][0] == '-' || i > 1) {
            fprintf(stderr, "startup_probe_bare: %s %s\n%s",
                    argv[i][0] == '-' ? "unknown option" : "unexpected argument", argv[i], kUsage);
            return 2;
        }
    }
    gtk_init(&argc, &argv);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 1280, 720);
    g_signal_connect(window, "map-event", G_CALLBACK(onMap), nullptr);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    if (argc > 1) {
        GtkListStore* store = readNotes(argv[1]);
        GtkWidget* view = gtk_tree_view_new_with_model(GTK_TREE_MODEL(store));
        g_object_unref(store);
        gtk_tree_view_set_fixed_height_mode(GTK_TREE_VIEW(view), TRUE);
        for (int column = 0; column < 2; ++column) {
            GtkTreeViewColumn* c = gtk_tree_view_column_new_with_attributes(
                column == 0 ? "Title" : "Preview", gtk_cell_renderer_text_new(), "text", column,
                nullptr);
            gtk_tree_view_column_set_sizing(c, GTK_TREE_VIEW_COLUMN_FIXED);
            gtk_tree_view_column_set_fixed_width(c, 400);
            gtk_tree_view_append_column(GTK_TREE_VIEW(view), c);
        }
        g_signal_connect_after(view, "draw", G_CALLBACK(onListDraw), nullptr);
        GtkWidget* scroller = gtk_scrolled_window_new(nullptr, nullptr);
        gtk_container_add(GTK_CONTAINER(scroller), view);
        gtk_container_add(GTK_CONTAINER(window), scroller);
    }
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
