// The editor screen's header and selection toolbar rules without a display: the folder
// breadcrumb's text and its fade with the scroll position, whether the floating selection
// toolbar shows, and its buttons with the ones whose style the selection carries marked active.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "document/document.h"

namespace kestrova::thought_editor {

// The folder's name, or "Home" for a note without a folder.
std::string breadcrumbLabel(const std::optional<std::string>& folderName);
// 1 − offset / 24, within 0..1; at 0.05 or less the breadcrumb takes no taps.
double breadcrumbOpacity(double scrollOffset);
bool breadcrumbTakesTaps(double opacity);

// An expanded selection that does not lie inside one table.
bool showsSelectionToolbar(const Document& document,
                           const std::optional<DocumentSelection>& selection);

enum class SelectionToolbarAction {
    bold,
    italic,
    strikethrough,
    bulletedList,
    numberedList,
    task,
    blockquote,
    codeBlock,
    link,
};

struct SelectionToolbarButton {
    SelectionToolbarAction action;
    std::string tooltip;
    bool active = false;
    bool dividerBefore = false;
};

// In order; an inline style is active when at least one selected character carries it.
std::vector<SelectionToolbarButton> selectionToolbarButtons(const Document& document,
                                                            const DocumentSelection& selection);

}  // namespace kestrova::thought_editor
