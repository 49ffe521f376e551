// The pieces of AI formatting that need no editor: a document cut into sections (the markdown
// of each run of text blocks; other blocks travel as "KESTROVA_EMBED_NODE_<index>_PLACEHOLDER"
// lines), the sections joined back, the preview document with the embeds put back in place,
// and the formatting of one section over a model request.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/async/task.h"
#include "document/document.h"

namespace kestrova::thought_editor {

// The markdown of every run of text blocks, empty runs included (they take no section).
struct AiFormatSections {
    std::vector<std::string> runs;
    // The runs that are sent, in order (the non-empty ones).
    std::vector<std::string> sections() const;
};
AiFormatSections splitAiFormatSections(const Document& document);

// True when the document holds a block that is not plain text, a paragraph, list item or task.
bool documentHasEmbeds(const Document& document);

// The formatted sections (one per non-empty run, in order; fewer: the rest are missing) over
// the runs and embeds of `working`, joined with blank lines.
std::string rejoinAiFormatSections(const Document& working, const AiFormatSections& split,
                                   const std::vector<std::string>& formatted);

// The markdown as a document with every placeholder paragraph of `base` replaced by a copy of
// its embed; the paragraph after an inserted embed loses its leading line breaks.
Document aiFormatPreviewDocument(std::string_view markdown, const Document& base);

// One model request of the format step: the system instruction, the user text, and a callback
// for every streamed text event that answers false to stop the request. Throws on a runtime
// failure.
using AiFormatRequest = std::function<Task<void>(std::string system, std::string user,
                                                 std::function<bool(const std::string&)> onText)>;

// Formats one section: the streamed draft (fences removed) goes to `onPartial`; a cancel stops
// the request and the draft so far is the answer. The answer is kept only when it keeps every
// protected token of the section, else the section comes back unchanged.
Task<std::string> formatAiSection(std::string section, AiFormatRequest request,
                                  std::function<bool()> isCancelled,
                                  std::function<void(const std::string&)> onPartial);

}  // namespace kestrova::thought_editor
