// The drop highlight over a pane's editor: the whole pane for a note or a tab moving in, or the
// half a new pane would take. A change of zone fades and slides in 120 ms.
#pragma once

#include <gtkmm/drawingarea.h>

#include <optional>

#include "features/home_screen/logic/editor_tab_strip_rules.h"

namespace kestrova::home {

class EditorDropHighlight : public Gtk::DrawingArea {
  public:
    EditorDropHighlight();
    ~EditorDropHighlight() override;

    void setZone(std::optional<EditorPaneDropZone> zone);
    // Shown only while a note or a tab is dragged in the app: GTK finds a drag's target by the
    // widgets' places, so a layer over the editor takes every drag, and a file from another
    // program must reach the editor under it. A highlight still fading out goes once faded.
    void setTakesDrags(bool takes);
    std::optional<EditorPaneDropZone> zone() const { return zone_; }
    // What is drawn now: its opacity and place (they settle 120 ms after a change).
    double shownOpacity() const { return opacity_; }
    DropHighlightRect shownRect() const { return shown_; }

  protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

  private:
    DropHighlightRect targetRect() const;

    std::optional<EditorPaneDropZone> zone_;
    // The last zone shown, kept while the highlight fades out.
    std::optional<EditorPaneDropZone> lastZone_;
    DropHighlightRect shown_;
    double opacity_ = 0;
    guint tick_ = 0;
    bool hideWhenFaded_ = false;
};

}  // namespace kestrova::home
