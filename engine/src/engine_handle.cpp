/*
 * Gives the application its way to the hosting view: the root widget is simply the GtkBin's one
 * child, read from GTK each time rather than cached.
 */
#include <utility>

#include "engine/engine_api.h"

namespace kestrova::engine {

EngineHandle::EngineHandle(GtkWidget* view, PluginRegistry& registry,
                           std::vector<std::string> arguments, std::string assetsPath)
    : view_(view),
      registry_(&registry),
      arguments_(std::move(arguments)),
      assetsPath_(std::move(assetsPath)) {}

GtkWindow* EngineHandle::window() const {
    GtkWidget* toplevel = gtk_widget_get_toplevel(view_);
    // An unanchored view gets a topmost ancestor that is no window, hence null.
    return gtk_widget_is_toplevel(toplevel) && GTK_IS_WINDOW(toplevel) ? GTK_WINDOW(toplevel)
                                                                       : nullptr;
}

void EngineHandle::setRootWidget(GtkWidget* widget) {
    GtkBin* bin = GTK_BIN(view_);
    GtkWidget* current = gtk_bin_get_child(bin);
    // Going on with the same widget could drop its last reference in the removal below.
    if (current == widget)
        return;
    // A GtkBin refuses a second child, so the old one leaves first.
    if (current != nullptr)
        gtk_container_remove(GTK_CONTAINER(bin), current);
    if (widget == nullptr)
        return;
    gtk_container_add(GTK_CONTAINER(bin), widget);
    gtk_widget_show(widget);
}

GtkWidget* EngineHandle::rootWidget() const {
    return gtk_bin_get_child(GTK_BIN(view_));
}

}  // namespace kestrova::engine
