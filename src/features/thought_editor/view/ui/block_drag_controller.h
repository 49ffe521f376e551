// Moving content of the note by a long press: pressing a text block for 380 ms picks it up
// (a press inside a selection picks up the selection instead), a line shows where it would land,
// the note scrolls at the top and bottom edges, and the release moves it there as one edit.
// Escape or any other key cancels (Escape does nothing else); so does an edit from elsewhere.
#pragma once

#include <cairomm/surface.h>
#include <gdk/gdk.h>
#include <glibmm/main.h>
#include <gtkmm/scrolledwindow.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "features/thought_editor/state/block_drag.h"
#include "features/thought_editor/view/ui/document_view.h"

namespace kestrova::thought_editor::view {

class BlockDragController {
  public:
    static constexpr int kLongPressMs = 380;
    static constexpr int kEdgeScrollMs = 16;

    // `scroller`: the window the note scrolls in (edge scrolling); may be null.
    BlockDragController(DocumentView& view, Gtk::ScrolledWindow* scroller);
    // The floating preview card: its text and the pointer (widget coordinates) while dragging,
    // none when the drag ends.
    void setPreviewHandler(std::function<void(const std::string* text, double x, double y)> show) {
        showPreview_ = std::move(show);
    }
    // Hears the whole block that is picked up (its node id) and, with none, that it was put down
    // again (dropped, cancelled or given up). A drag of selected text names no block.
    void setDraggedBlockHandler(std::function<void(const std::string* nodeId)> handler) {
        draggedBlock_ = std::move(handler);
    }
    // The image a picked-up block is carried as instead of its preview text (a media card draws
    // itself); null for a block that has none.
    void setPreviewImageProvider(
        std::function<Cairo::RefPtr<Cairo::ImageSurface>(const std::string& nodeId)> provider) {
        previewImageFor_ = std::move(provider);
    }
    ~BlockDragController();
    BlockDragController(const BlockDragController&) = delete;
    BlockDragController& operator=(const BlockDragController&) = delete;

    bool dragging() const { return dragging_; }
    bool isTextDrag() const { return draggedSelection_.has_value(); }
    const std::optional<std::size_t>& dropIndex() const { return dropIndex_; }
    const std::optional<DocumentPosition>& dropPosition() const { return dropPosition_; }
    // The preview card's text ("Empty paragraph" for an empty one).
    const std::string& previewText() const { return preview_; }
    // The image carried instead of the text while a block that has one is dragged, else null.
    const Cairo::RefPtr<Cairo::ImageSurface>& previewImage() const { return previewImage_; }

    // A block's own widget (a media card) was held long enough: its whole block is picked up at
    // the pointer (screen coordinates). False while another drag runs or for an unknown block.
    bool startBlockAt(const std::string& nodeId, double xRoot, double yRoot);

    // The steps the pointer drives, in widget coordinates (tests call them directly too).
    bool press(double x, double y);
    void start();
    void move(double x, double y);
    void drop(double x, double y);
    void cancel();

  private:
    bool onButtonPress(GdkEventButton* event);
    bool onMotion(GdkEventMotion* event);
    bool onButtonRelease(GdkEventButton* event);
    bool onKey(GdkEventKey* event);
    // A pointer event's place in the view, also for the windows of embedded widgets.
    std::pair<double, double> eventPoint(GdkWindow* window, double x, double y, double xRoot,
                                         double yRoot) const;
    void updateTarget();
    bool edgeScroll();
    // The slots of the blocks in sight (and the carried one's, in sight or not), and which of
    // them is the carried block.
    void collectSlots();
    void clear();

    DocumentView& view_;
    Gtk::ScrolledWindow* scroller_;
    std::vector<sigc::connection> connections_;
    sigc::connection longPress_;
    sigc::connection edgeTimer_;
    int editorListener_ = 0;
    std::optional<std::string> pressedNode_;
    std::optional<DocumentSelection> draggedSelection_;
    double pointerX_ = 0;
    double pointerY_ = 0;
    bool dragging_ = false;
    bool applying_ = false;
    std::vector<DragSlot> slots_;
    std::vector<std::string> slotIds_;
    std::optional<std::size_t> source_;
    std::size_t target_ = 0;
    double grabOffset_ = 0;
    std::optional<std::size_t> dropIndex_;
    std::optional<DocumentPosition> dropPosition_;
    std::string preview_;
    Cairo::RefPtr<Cairo::ImageSurface> previewImage_;
    std::function<void(const std::string*, double, double)> showPreview_;
    std::function<void(const std::string*)> draggedBlock_;
    std::function<Cairo::RefPtr<Cairo::ImageSurface>(const std::string&)> previewImageFor_;
};

// The preview text of a dragged block: a task starts with its check mark, an empty block reads
// "Empty paragraph".
std::string blockDragPreview(const Block& block);

}  // namespace kestrova::thought_editor::view
