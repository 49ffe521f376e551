#include "clipboard/gtk_drag_source.h"

namespace kestrova::platform::plugin {

GtkDragSource::GtkDragSource(GtkWidget* widget, std::function<std::optional<DragPayload>()> payload,
                             GdkDragAction actions)
    : widget_(widget), payloadProvider_(std::move(payload)), actions_(actions) {
    if (!widget_)
        return;
    g_object_add_weak_pointer(G_OBJECT(widget_), reinterpret_cast<gpointer*>(&widget_));
    gtk_widget_add_events(
        widget_, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_BUTTON1_MOTION_MASK);
    g_signal_connect(widget_, "button-press-event", G_CALLBACK(onPress), this);
    g_signal_connect(widget_, "button-release-event", G_CALLBACK(onRelease), this);
    g_signal_connect(widget_, "motion-notify-event", G_CALLBACK(onMotion), this);
    g_signal_connect(widget_, "drag-data-get", G_CALLBACK(onDataGet), this);
    g_signal_connect(widget_, "drag-end", G_CALLBACK(onEnd), this);
}

GtkDragSource::~GtkDragSource() {
    if (!widget_)
        return;
    g_signal_handlers_disconnect_by_data(widget_, this);
    g_object_remove_weak_pointer(G_OBJECT(widget_), reinterpret_cast<gpointer*>(&widget_));
}

gboolean GtkDragSource::onPress(GtkWidget*, GdkEventButton* event, gpointer data) {
    auto* self = static_cast<GtkDragSource*>(data);
    if (event->button == GDK_BUTTON_PRIMARY && event->type == GDK_BUTTON_PRESS) {
        self->pressed_ = true;
        self->pressX_ = static_cast<int>(event->x);
        self->pressY_ = static_cast<int>(event->y);
    }
    return FALSE;
}

gboolean GtkDragSource::onRelease(GtkWidget*, GdkEventButton* event, gpointer data) {
    if (event->button == GDK_BUTTON_PRIMARY)
        static_cast<GtkDragSource*>(data)->pressed_ = false;
    return FALSE;
}

gboolean GtkDragSource::onMotion(GtkWidget* widget, GdkEventMotion* event, gpointer data) {
    auto* self = static_cast<GtkDragSource*>(data);
    if (!self->pressed_ || !(event->state & GDK_BUTTON1_MASK))
        return FALSE;
    if (!gtk_drag_check_threshold(widget, self->pressX_, self->pressY_, static_cast<int>(event->x),
                                  static_cast<int>(event->y))) {
        return FALSE;
    }
    self->pressed_ = false;
    return self->beginDrag(reinterpret_cast<GdkEvent*>(event), self->pressX_, self->pressY_);
}

bool GtkDragSource::beginDrag(GdkEvent* trigger, int x, int y) {
    if (!widget_ || !payloadProvider_)
        return false;
    auto drag = payloadProvider_();
    if (!drag)
        return false;
    auto payload = std::make_unique<SelectionPayload>(SelectionPayload::fromDrag(*drag));
    if (payload->empty())
        return false;
    payload_ = std::move(payload);
    GtkTargetList* targets = payload_->targets();
    gtk_drag_begin_with_coordinates(widget_, targets, actions_, GDK_BUTTON_PRIMARY, trigger, x, y);
    gtk_target_list_unref(targets);
    return true;
}

void GtkDragSource::onDataGet(GtkWidget*, GdkDragContext*, GtkSelectionData* selection, guint info,
                              guint, gpointer data) {
    auto* self = static_cast<GtkDragSource*>(data);
    if (self->payload_)
        self->payload_->serve(selection, info);
}

void GtkDragSource::onEnd(GtkWidget*, GdkDragContext*, gpointer data) {
    static_cast<GtkDragSource*>(data)->payload_.reset();
}

}  // namespace kestrova::platform::plugin
