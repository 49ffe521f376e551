// A drop target over a widget, for drags from other applications (and the app's own external
// drags). The toolkit tells a widget that the drag left just before it tells of the drop; the
// leave is therefore held back until the main loop is idle and dropped when a drop follows, so
// the delegate sees over..., then either drop or leave, and then ended.
#pragma once

#include "engine/plugins/clipboard.h"

#include <gtk/gtk.h>

#include <deque>
#include <string>
#include <vector>

namespace kestrova::platform::plugin {

class GtkDropTarget final : public DropTarget {
  public:
    GtkDropTarget(GtkWidget* widget, std::vector<std::string> formats, DropDelegate delegate);
    ~GtkDropTarget() override;
    GtkDropTarget(const GtkDropTarget&) = delete;
    GtkDropTarget& operator=(const GtkDropTarget&) = delete;

    void setFormats(std::vector<std::string> formats) override;

  private:
    struct Drop {
        GdkDragContext* context = nullptr;  // one reference held while the data is read
        guint time = 0;
        std::deque<GdkAtom> pending;
        DroppedContent content;
    };

    // The offered targets to read for the registered formats, in the order registered.
    std::deque<GdkAtom> targetsToRead(GdkDragContext* context) const;
    void readNext();
    void finishDrop(bool success);
    void cancelPendingLeave();
    void endDrag();

    static gboolean onMotion(GtkWidget*, GdkDragContext*, gint x, gint y, guint time, gpointer);
    static void onLeave(GtkWidget*, GdkDragContext*, guint time, gpointer);
    static gboolean onDrop(GtkWidget*, GdkDragContext*, gint x, gint y, guint time, gpointer);
    static void onReceived(GtkWidget*, GdkDragContext*, gint x, gint y, GtkSelectionData*,
                           guint info, guint time, gpointer);

    GtkWidget* widget_;  // weak
    std::vector<std::string> formats_;
    DropDelegate delegate_;
    bool hovering_ = false;
    guint leaveIdle_ = 0;
    std::unique_ptr<Drop> drop_;
};

// The names of the targets a drag offers.
std::vector<std::string> offeredFormats(GdkDragContext* context);

}  // namespace kestrova::platform::plugin
