// The engine project: where the engine finds its assets and the application library, and the
// argument vector handed to the application's entry point. A GObject so the launcher can create,
// configure and release it with plain C calls while the engine view keeps its own reference.
#pragma once

#include <glib-object.h>

G_BEGIN_DECLS

G_DECLARE_FINAL_TYPE(KestrovaProject, kestrova_project, KESTROVA, PROJECT, GObject)

// Environment variable that replaces the default application library path (used by tests and
// development runs to start another build of the application).
#define KESTROVA_APP_LIBRARY_ENV "KESTROVA_APP_LIBRARY"

// A project with the default locations: assets in "<dir of the executable>/assets" and the
// application library "<dir of the executable>/lib/libmindcore.so", unless the environment
// variable above names another library.
KestrovaProject* kestrova_project_new(void);

const gchar* kestrova_project_get_assets_path(KestrovaProject* project);
void kestrova_project_set_assets_path(KestrovaProject* project, const gchar* path);

const gchar* kestrova_project_get_app_library_path(KestrovaProject* project);
void kestrova_project_set_app_library_path(KestrovaProject* project, const gchar* path);

// Stores a deep copy of the NULL-terminated vector (NULL means none). The getter never returns
// NULL: without arguments it gives an empty vector.
void kestrova_project_set_entrypoint_arguments(KestrovaProject* project, char** argv);
gchar** kestrova_project_get_entrypoint_arguments(KestrovaProject* project);

G_END_DECLS
