// The inline text styler of the editor: the style of a run from its attributions on top of its
// block's text style. Precedence: an explicit colour, then links (note links apart from web
// links), then text a companion view inserted, then the bold and italic colours.
#pragma once

#include <vector>

#include "design/color_scheme.h"
#include "design/theme/markdown_palette.h"
#include "document/attributed_text.h"
#include "features/thought_editor/logic/style/editor_text_style.h"

namespace kestrova::thought_editor {

// `palette` may be null (no markdown palette): every colour then comes from the scheme.
ResolvedInlineStyle styleEditorInlineText(const std::vector<Attribution>& attributions,
                                          const EditorTextStyle& style,
                                          const design::MarkdownPalette* palette,
                                          const design::ColorScheme& scheme);

// "#rgb" or "#rrggbb" as an opaque colour; anything else is none.
std::optional<design::Argb> parseAttributionColor(std::string_view value);

// True for an address with the scheme "kestrova" and the host "thought" (a link to a note).
bool isNoteLinkAddress(std::string_view address);

}  // namespace kestrova::thought_editor
