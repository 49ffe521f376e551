#include "clipboard/gtk_drop_target.h"

#include "clipboard/clipboard_formats.h"
#include "clipboard/gtk_clipboard_service.h"
#include "common/gobject_ptr.h"

#include <algorithm>

namespace kestrova::platform::plugin {

namespace {

bool isTextFormat(const std::string& format) {
    return format == "text/plain" || format == "text/plain;charset=utf-8" ||
           format == "UTF8_STRING" || format == "STRING" || format == "TEXT";
}

// Text targets other programs offer, best first.
constexpr const char* kTextTargets[] = {"text/plain;charset=utf-8", "UTF8_STRING", "text/plain",
                                        "STRING", "TEXT"};

}  // namespace

std::vector<std::string> offeredFormats(GdkDragContext* context) {
    std::vector<std::string> formats;
    for (GList* it = gdk_drag_context_list_targets(context); it; it = it->next) {
        GStringPtr name(gdk_atom_name(GDK_POINTER_TO_ATOM(it->data)));
        if (name)
            formats.emplace_back(name.get());
    }
    return formats;
}

GtkDropTarget::GtkDropTarget(GtkWidget* widget, std::vector<std::string> formats,
                             DropDelegate delegate)
    : widget_(widget), delegate_(std::move(delegate)) {
    if (!widget_)
        return;
    g_object_add_weak_pointer(G_OBJECT(widget_), reinterpret_cast<gpointer*>(&widget_));
    // No default behaviour: every answer comes from the delegate.
    gtk_drag_dest_set(widget_, GtkDestDefaults(0), nullptr, 0,
                      GdkDragAction(GDK_ACTION_COPY | GDK_ACTION_MOVE | GDK_ACTION_LINK));
    g_signal_connect(widget_, "drag-motion", G_CALLBACK(onMotion), this);
    g_signal_connect(widget_, "drag-leave", G_CALLBACK(onLeave), this);
    g_signal_connect(widget_, "drag-drop", G_CALLBACK(onDrop), this);
    g_signal_connect(widget_, "drag-data-received", G_CALLBACK(onReceived), this);
    setFormats(std::move(formats));
}

GtkDropTarget::~GtkDropTarget() {
    cancelPendingLeave();
    if (drop_) {
        gtk_drag_finish(drop_->context, FALSE, FALSE, drop_->time);
        g_object_unref(drop_->context);
    }
    if (!widget_)
        return;
    g_signal_handlers_disconnect_by_data(widget_, this);
    gtk_drag_dest_unset(widget_);
    g_object_remove_weak_pointer(G_OBJECT(widget_), reinterpret_cast<gpointer*>(&widget_));
}

void GtkDropTarget::setFormats(std::vector<std::string> formats) {
    formats_ = std::move(formats);
    if (!widget_)
        return;
    GtkTargetList* list = gtk_target_list_new(nullptr, 0);
    for (const auto& format : formats_) {
        if (format == "text/uri-list") {
            gtk_target_list_add_uri_targets(list, 0);
        } else if (isTextFormat(format)) {
            gtk_target_list_add_text_targets(list, 0);
        } else {
            gtk_target_list_add(list, gdk_atom_intern(format.c_str(), FALSE), 0, 0);
        }
    }
    gtk_drag_dest_set_target_list(widget_, list);
    gtk_target_list_unref(list);
}

std::deque<GdkAtom> GtkDropTarget::targetsToRead(GdkDragContext* context) const {
    const auto offered = offeredFormats(context);
    auto isOffered = [&](const std::string& f) {
        return std::find(offered.begin(), offered.end(), f) != offered.end();
    };
    std::deque<GdkAtom> targets;
    bool textTaken = false;
    for (const auto& format : formats_) {
        if (isTextFormat(format)) {
            if (textTaken)
                continue;
            for (const char* candidate : kTextTargets) {
                if (isOffered(candidate)) {
                    targets.push_back(gdk_atom_intern(candidate, FALSE));
                    textTaken = true;
                    break;
                }
            }
        } else if (isOffered(format)) {
            GdkAtom atom = gdk_atom_intern(format.c_str(), FALSE);
            if (std::find(targets.begin(), targets.end(), atom) == targets.end()) {
                targets.push_back(atom);
            }
        }
    }
    return targets;
}

gboolean GtkDropTarget::onMotion(GtkWidget*, GdkDragContext* context, gint x, gint y, guint time,
                                 gpointer data) {
    auto* self = static_cast<GtkDropTarget*>(data);
    self->cancelPendingLeave();
    self->hovering_ = true;
    DropOperation operation = DropOperation::none;
    if (self->delegate_.onOver && !self->targetsToRead(context).empty()) {
        operation =
            self->delegate_.onOver(DropEvent{double(x), double(y), offeredFormats(context)});
    }
    GdkDragAction action = dragActionFor(operation);
    // Take what the drag allows when the wanted action is not among them.
    if (action && !(gdk_drag_context_get_actions(context) & action)) {
        action = gdk_drag_context_get_suggested_action(context);
    }
    gdk_drag_status(context, action, time);
    return TRUE;
}

void GtkDropTarget::onLeave(GtkWidget*, GdkDragContext*, guint, gpointer data) {
    auto* self = static_cast<GtkDropTarget*>(data);
    if (!self->hovering_ || self->leaveIdle_)
        return;
    self->leaveIdle_ = g_idle_add(
        [](gpointer data) -> gboolean {
            auto* self = static_cast<GtkDropTarget*>(data);
            self->leaveIdle_ = 0;
            self->hovering_ = false;
            if (self->delegate_.onLeave)
                self->delegate_.onLeave();
            self->endDrag();
            return G_SOURCE_REMOVE;
        },
        self);
}

void GtkDropTarget::cancelPendingLeave() {
    if (leaveIdle_) {
        g_source_remove(leaveIdle_);
        leaveIdle_ = 0;
    }
}

gboolean GtkDropTarget::onDrop(GtkWidget*, GdkDragContext* context, gint x, gint y, guint time,
                               gpointer data) {
    auto* self = static_cast<GtkDropTarget*>(data);
    self->cancelPendingLeave();
    self->hovering_ = false;
    if (self->drop_)
        self->finishDrop(false);
    auto targets = self->targetsToRead(context);
    if (targets.empty()) {
        gtk_drag_finish(context, FALSE, FALSE, time);
        self->endDrag();
        return TRUE;
    }
    self->drop_ = std::make_unique<Drop>();
    self->drop_->context = GDK_DRAG_CONTEXT(g_object_ref(context));
    self->drop_->time = time;
    self->drop_->pending = std::move(targets);
    self->drop_->content.x = x;
    self->drop_->content.y = y;
    self->drop_->content.formats = offeredFormats(context);
    self->readNext();
    return TRUE;
}

void GtkDropTarget::readNext() {
    if (drop_->pending.empty() || !widget_)
        return finishDrop(widget_ != nullptr);
    gtk_drag_get_data(widget_, drop_->context, drop_->pending.front(), drop_->time);
}

void GtkDropTarget::onReceived(GtkWidget*, GdkDragContext* context, gint, gint,
                               GtkSelectionData* selection, guint, guint, gpointer data) {
    auto* self = static_cast<GtkDropTarget*>(data);
    if (!self->drop_ || self->drop_->context != context || self->drop_->pending.empty())
        return;
    GdkAtom target = self->drop_->pending.front();
    self->drop_->pending.pop_front();
    auto& content = self->drop_->content;
    GStringPtr name(gdk_atom_name(target));
    const std::string format = name ? name.get() : "";
    if (gtk_selection_data_get_length(selection) >= 0) {
        if (format == "text/uri-list") {
            const guchar* raw = gtk_selection_data_get_data(selection);
            const auto length = static_cast<std::size_t>(gtk_selection_data_get_length(selection));
            content.uris = parseUriList(std::string(reinterpret_cast<const char*>(raw), length));
            content.files = localPathsOf(content.uris);
        } else if (isTextFormat(format)) {
            GStringPtr text(reinterpret_cast<gchar*>(gtk_selection_data_get_text(selection)));
            if (text)
                content.text = std::string(text.get());
        } else {
            const guchar* raw = gtk_selection_data_get_data(selection);
            const auto length = static_cast<std::size_t>(gtk_selection_data_get_length(selection));
            content.data.push_back({format, std::vector<std::uint8_t>(raw, raw + length)});
        }
    }
    self->readNext();
}

void GtkDropTarget::finishDrop(bool success) {
    auto drop = std::move(drop_);
    gtk_drag_finish(drop->context, success, FALSE, drop->time);
    g_object_unref(drop->context);
    if (success && delegate_.onDrop)
        delegate_.onDrop(std::move(drop->content));
    endDrag();
}

void GtkDropTarget::endDrag() {
    if (delegate_.onEnded)
        delegate_.onEnded();
}

}  // namespace kestrova::platform::plugin
