// A drag source over a widget: a drag that passes the toolkit's threshold with the first button
// asks the app for its payload and hands it out as a URI list, text and further formats. The
// widget must receive button events (have a window of its own, e.g. an event box).
#pragma once

#include "clipboard/clipboard_payload.h"
#include "engine/plugins/clipboard.h"

#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <optional>

namespace kestrova::platform::plugin {

class GtkDragSource final : public DragSource {
  public:
    GtkDragSource(GtkWidget* widget, std::function<std::optional<DragPayload>()> payload,
                  GdkDragAction actions);
    ~GtkDragSource() override;
    GtkDragSource(const GtkDragSource&) = delete;
    GtkDragSource& operator=(const GtkDragSource&) = delete;

    // Starts a drag now, as a press at (x, y) followed by a move would; false when the payload
    // provider gives nothing.
    bool beginDrag(GdkEvent* trigger, int x, int y);

  private:
    static gboolean onPress(GtkWidget*, GdkEventButton* event, gpointer);
    static gboolean onRelease(GtkWidget*, GdkEventButton* event, gpointer);
    static gboolean onMotion(GtkWidget*, GdkEventMotion* event, gpointer);
    static void onDataGet(GtkWidget*, GdkDragContext*, GtkSelectionData*, guint info, guint,
                          gpointer);
    static void onEnd(GtkWidget*, GdkDragContext*, gpointer);

    GtkWidget* widget_;  // weak
    std::function<std::optional<DragPayload>()> payloadProvider_;
    GdkDragAction actions_;
    bool pressed_ = false;
    int pressX_ = 0;
    int pressY_ = 0;
    std::unique_ptr<SelectionPayload> payload_;
};

}  // namespace kestrova::platform::plugin
