// The editor's body surface. In the full-window editor the body sits in a card: at most 980 wide
// and centred, in the surface colour with a faint outline (the parchment card colour also casts
// two soft shadows). The card is painted behind the scrolling text, which spans the whole width,
// so the wheel and the scroll bar work anywhere on the page.
#pragma once

#include <optional>

#include "design/color.h"
#include "design/widgets/surfaces.h"

namespace kestrova::thought_editor::view {

struct EditorBodyCard {
    design::Argb fill = 0;
    design::Argb border = 0;
    bool shadows = false;
    bool operator==(const EditorBodyCard&) const = default;
};

// The card's place on a surface of `width` × `height`: x, y, w, h.
struct EditorCardRect {
    double x, y, w, h;
};
EditorCardRect editorCardRect(double width, double height);

// The card the drawn theme gives the full-window editor over `surface` (the editor's own colour).
EditorBodyCard editorBodyCardFor(design::Argb surface);

class EditorBodySurface : public design::ThemedSurfaceTexture {
  public:
    EditorBodySurface() = default;
    // No card (an editor in a pane): the body stands alone on the fill.
    void setCard(std::optional<EditorBodyCard> card);

  protected:
    void paintUnderChild(const Cairo::RefPtr<Cairo::Context>& cr, double width,
                         double height) override;

  private:
    std::optional<EditorBodyCard> card_;
};

}  // namespace kestrova::thought_editor::view
