// ThoughtAiOverlay: the AI sheet over one note's editor. Closed, only the edge glow shows at the
// right edge; open, the chat panel (made by the host's factory) fills 94 % of the width from
// the right over a dimmed barrier. A tap on the barrier, Escape or a drag to the right closes
// it. While open it reports which conversation and answer the user has seen for the note.
#pragma once

#include <gtkmm/drawingarea.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/gesturedrag.h>
#include <gtkmm/overlay.h>

#include <functional>
#include <memory>

#include "features/thought_editor/ai/ai_sheet_motion.h"
#include "features/thought_editor/view/ui/ai_edge_glow.h"

namespace kestrova::thought_editor::view {

struct ThoughtAiSheetHost {
    // The chat panel in its sheet host, given the sheet's close; unset, the sheet shows nothing
    // and does not open.
    std::function<std::unique_ptr<Gtk::Widget>(std::function<void()> close)> content;
    // Called as the sheet opens: the note's chat is asked for and followed while the returned
    // holder lives (until the sheet closes); what it shows goes to the given report.
    std::function<std::shared_ptr<void>(std::function<void(const ThoughtAiReport&)> report)> follow;
    // The sheet has closed: the editor resumes the reveal of text the AI wrote.
    std::function<void()> onClosed;
    // What the open sheet shows for the note (stored in the note's chat memory).
    std::function<void(const ThoughtAiReport&)> onReport;
};

class ThoughtAiOverlay {
  public:
    ThoughtAiOverlay(Gtk::Overlay& overlay, Gtk::Widget& editorView, ThoughtAiSheetHost host);
    ~ThoughtAiOverlay();
    ThoughtAiOverlay(const ThoughtAiOverlay&) = delete;
    ThoughtAiOverlay& operator=(const ThoughtAiOverlay&) = delete;

    // Builds the content and slides it in; nothing without a content factory.
    void open();
    // The back entry's removal: slides out, then drops the content and calls onClosed.
    void close();
    void toggle();
    bool isOpen() const { return open_; }
    // Escape while open closes the sheet (the route's back entry); true when used.
    bool handleEscape();

    // The note's chat status: the glow shows it only while the sheet is closed.
    void setStatus(bool working, bool unread);
    // The presentation's coordinator changed: reported when open and different.
    void report(const ThoughtAiReport& shown);

    AiEdgeGlow& glow() { return glow_; }
    Gtk::Widget& barrier() { return barrier_; }
    Gtk::EventBox& sheet() { return sheet_; }
    Gtk::Widget* content() { return content_.get(); }
    ThoughtAiSheetMotion& motion() { return motion_; }

    // Drag handling, also reachable by tests (logical pixels, pixels per second).
    void dragBegin();
    void dragUpdate(double dx);
    void dragEnd(double velocityX);

  private:
    bool childPosition(Gtk::Widget* child, Gdk::Rectangle& rect);
    void slideTo(double target);
    void positionChanged();
    void finishClose();
    void refreshGlow();
    void trackDrag(Gtk::Widget& widget, Glib::RefPtr<Gtk::GestureDrag>& gesture);

    Gtk::Overlay& overlay_;
    Gtk::Widget& editorView_;
    ThoughtAiSheetHost host_;
    ThoughtAiSheetMotion motion_;
    ThoughtAiReporter reporter_;
    AiEdgeGlow glow_;
    Gtk::DrawingArea barrier_;
    Gtk::EventBox sheet_;
    std::unique_ptr<Gtk::Widget> content_;
    std::shared_ptr<void> follow_;
    Glib::RefPtr<Gtk::GestureDrag> barrierDrag_;
    Glib::RefPtr<Gtk::GestureDrag> sheetDrag_;
    sigc::connection positionSlot_;
    bool open_ = false;
    bool working_ = false;
    bool unread_ = false;
    guint tick_ = 0;
    gint64 lastFrame_ = 0;
    double lastOffset_ = 0;
    double velocity_ = 0;
    gint64 lastDragAt_ = 0;
};

}  // namespace kestrova::thought_editor::view
