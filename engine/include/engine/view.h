// The engine view: the widget that hosts the application. When it is realized it loads the
// project's application library, calls its entry point, and shows the root widget the application
// sets; in a window that is already shown it waits for that window's first paint, so whatever the
// launcher draws there is on screen while the library loads. It paints its background colour
// behind that content, owns the plug-in registry the launcher fills, emits "starting" once just
// before it loads the application (the launcher's last moment to register plug-ins), and
// "first-frame" once, when its first frame is ready to be shown.
#pragma once

#include <gtk/gtk.h>

#include "engine/project.h"

#ifdef __cplusplus
#include "engine/plugin_registry.h"
typedef kestrova::engine::PluginRegistry KestrovaPluginRegistry;
#else
typedef struct KestrovaPluginRegistry KestrovaPluginRegistry;
#endif

G_BEGIN_DECLS

G_DECLARE_FINAL_TYPE(KestrovaView, kestrova_view, KESTROVA, VIEW, GtkBin)

// A view for `project` (the view keeps its own reference).
KestrovaView* kestrova_view_new(KestrovaProject* project);

// Colour painted behind the application's content (property "background-color").
void kestrova_view_set_background_color(KestrovaView* view, const GdkRGBA* color);
void kestrova_view_get_background_color(KestrovaView* view, GdkRGBA* color);

// The plug-in registry of this view; lives as long as the view.
KestrovaPluginRegistry* kestrova_view_get_registry(KestrovaView* view);

// TRUE once "first-frame" has been emitted.
gboolean kestrova_view_has_first_frame(KestrovaView* view);

G_END_DECLS
