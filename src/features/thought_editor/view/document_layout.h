// The layout questions later parts of the editor ask the document view (toolbars, drag lines,
// the spotlight, caret popups): rectangles in the view's widget coordinates, and document
// positions under a point. Implemented by the GTK view; headless so those parts test with fakes.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "document/document.h"

namespace kestrova::thought_editor::view {

struct LayoutRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    friend bool operator==(const LayoutRect&, const LayoutRect&) = default;
};

struct BlockRect {
    std::string nodeId;
    LayoutRect rect;
};

class DocumentLayout {
  public:
    virtual ~DocumentLayout() = default;
    virtual std::optional<LayoutRect> caretRect() const = 0;
    virtual std::vector<LayoutRect> selectionRects(const DocumentSelection& selection) const = 0;
    virtual std::optional<std::string> blockAt(double x, double y) const = 0;
    virtual std::optional<DocumentPosition> positionAt(double x, double y) const = 0;
    // The blocks shown now (the visible area), top to bottom.
    virtual std::vector<BlockRect> blockRects() const = 0;
};

}  // namespace kestrova::thought_editor::view
