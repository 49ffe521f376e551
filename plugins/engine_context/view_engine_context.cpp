#include "engine_context/view_engine_context.h"

#include <algorithm>

namespace kestrova::platform::plugin {

ViewEngineContext::ViewEngineContext(GtkWidget* view) : view_(view) {
    if (!view_)
        return;
    g_object_add_weak_pointer(G_OBJECT(view_), reinterpret_cast<gpointer*>(&view_));
    scaleHandler_ = g_signal_connect(view_, "notify::scale-factor", G_CALLBACK(scaleChanged), this);
}

ViewEngineContext::~ViewEngineContext() {
    if (!view_)
        return;
    g_signal_handler_disconnect(view_, scaleHandler_);
    g_object_remove_weak_pointer(G_OBJECT(view_), reinterpret_cast<gpointer*>(&view_));
}

GtkWindow* ViewEngineContext::window() const {
    if (!view_)
        return nullptr;
    GtkWidget* top = gtk_widget_get_toplevel(view_);
    if (!gtk_widget_is_toplevel(top) || !GTK_IS_WINDOW(top))
        return nullptr;
    return GTK_WINDOW(top);
}

int ViewEngineContext::scaleFactor() const {
    if (!view_)
        return 1;
    return std::max(1, gtk_widget_get_scale_factor(view_));
}

Subscription ViewEngineContext::onScaleFactorChanged(std::function<void(int)> listener) {
    return listeners_.add(std::move(listener));
}

void ViewEngineContext::scaleChanged(GObject*, GParamSpec*, gpointer data) {
    auto* self = static_cast<ViewEngineContext*>(data);
    self->listeners_.notify(self->scaleFactor());
}

}  // namespace kestrova::platform::plugin
