// The engine project: locations and entry-point arguments, fixed before the view starts.
#include "engine/project.h"

#include <memory>

namespace {

// GLib allocates these strings, so they go back through g_free, not delete.
struct GFreeDeleter {
    void operator()(gchar* p) const { g_free(p); }
};
using OwnedString = std::unique_ptr<gchar, GFreeDeleter>;

// The folder that holds the running executable; the bundle keeps everything relative to it.
OwnedString executableDirectory() {
    // For an executable at /opt/demo/runner the link reads as that path and the result is
    // /opt/demo. If the link cannot be read, the current directory stands in.
    OwnedString exe(g_file_read_link("/proc/self/exe", nullptr));
    if (!exe)
        return OwnedString(g_get_current_dir());
    return OwnedString(g_path_get_dirname(exe.get()));
}

}  // namespace

// Owns all three values; init fills them and the setters replace them with copies, so the argument
// vector stays non-null until finalize.
struct _KestrovaProject {
    GObject parent_instance;
    gchar* assets_path;
    gchar* app_library_path;
    gchar** entrypoint_arguments;
};

G_DEFINE_TYPE(KestrovaProject, kestrova_project, G_TYPE_OBJECT)

static void kestrova_project_finalize(GObject* object) {
    KestrovaProject* self = KESTROVA_PROJECT(object);
    g_clear_pointer(&self->assets_path, g_free);
    g_clear_pointer(&self->app_library_path, g_free);
    g_clear_pointer(&self->entrypoint_arguments, g_strfreev);
    G_OBJECT_CLASS(kestrova_project_parent_class)->finalize(object);
}

static void kestrova_project_class_init(KestrovaProjectClass* klass) {
    G_OBJECT_CLASS(klass)->finalize = kestrova_project_finalize;
}

static void kestrova_project_init(KestrovaProject* self) {
    OwnedString dir = executableDirectory();
    self->assets_path = g_build_filename(dir.get(), "assets", nullptr);
    const gchar* override_path = g_getenv(KESTROVA_APP_LIBRARY_ENV);
    // An empty variable counts as unset. A set one is taken as it is, not joined to the
    // executable's folder.
    if (override_path != nullptr && override_path[0] != '\0') {
        self->app_library_path = g_strdup(override_path);
    } else {
        self->app_library_path = g_build_filename(dir.get(), "lib", "libmindcore.so", nullptr);
    }
    // One zeroed slot is an empty null-terminated vector, so the view can walk it without a null
    // check.
    self->entrypoint_arguments = g_new0(gchar*, 1);
}

KestrovaProject* kestrova_project_new(void) {
    return KESTROVA_PROJECT(g_object_new(kestrova_project_get_type(), nullptr));
}

const gchar* kestrova_project_get_assets_path(KestrovaProject* self) {
    g_return_val_if_fail(KESTROVA_IS_PROJECT(self), nullptr);
    return self->assets_path;
}

// A view copies this path when it is created, so a later change does not reach that view.
void kestrova_project_set_assets_path(KestrovaProject* self, const gchar* path) {
    g_return_if_fail(KESTROVA_IS_PROJECT(self));
    g_return_if_fail(path != nullptr);
    // Copy before freeing: the caller may pass the project's own string back.
    gchar* copy = g_strdup(path);
    g_free(self->assets_path);
    self->assets_path = copy;
}

// The string stays the project's and is freed by the next set call, so a caller that keeps it
// needs a copy.
const gchar* kestrova_project_get_app_library_path(KestrovaProject* self) {
    g_return_val_if_fail(KESTROVA_IS_PROJECT(self), nullptr);
    return self->app_library_path;
}

// Unlike the assets path, this is read when loading starts. If it changes while a thread is
// opening the old path, the view drops that result and opens the new one.
void kestrova_project_set_app_library_path(KestrovaProject* self, const gchar* path) {
    g_return_if_fail(KESTROVA_IS_PROJECT(self));
    g_return_if_fail(path != nullptr);
    gchar* copy = g_strdup(path);
    g_free(self->app_library_path);
    self->app_library_path = copy;
}

void kestrova_project_set_entrypoint_arguments(KestrovaProject* self, char** argv) {
    g_return_if_fail(KESTROVA_IS_PROJECT(self));
    // A null argv is stored as an empty vector. The copy comes before the free because argv may be
    // the project's own vector.
    gchar** copy = argv != nullptr ? g_strdupv(argv) : g_new0(gchar*, 1);
    g_strfreev(self->entrypoint_arguments);
    self->entrypoint_arguments = copy;
}

gchar** kestrova_project_get_entrypoint_arguments(KestrovaProject* self) {
    g_return_val_if_fail(KESTROVA_IS_PROJECT(self), nullptr);
    return self->entrypoint_arguments;
}
