#include "features/thought_editor/state/insight_source_import.h"

#include <sstream>

#include "core/text/utf.h"
#include "core/text/whitespace.h"
#include "features/thought_editor/logic/markdown_extensions.h"

namespace kestrova::thought_editor {

AttributedText citedText(const std::string& text, int n) {
    AttributedText out = AttributedText::fromUtf8(text);
    if (!text.empty()) {
        out.appendPlain(u" ");
    }
    const std::size_t start = out.length();
    out.appendPlain(text::toUtf16("[" + std::to_string(n) + "]"));
    out.addAttribution(citationLinkAttribution(n), start, out.length());
    return out;
}

std::vector<BlockPtr> sourceImportNodes(const db::Thought& source, int n) {
    std::string title(text::trim(source.title.value_or("")));
    if (title.empty()) {
        title = "Untitled source";
    }
    const std::string plain(text::trimRight(source.bodyPlaintext));
    std::vector<BlockPtr> blocks;
    if (!text::trim(plain).empty()) {
        blocks.push_back(makeParagraph(AttributedText::fromUtf8(title), "header4"));
        std::vector<std::string> lines;
        std::size_t from = 0;
        while (true) {
            const std::size_t at = plain.find('\n', from);
            lines.push_back(plain.substr(from, at == std::string::npos ? at : at - from));
            if (at == std::string::npos) {
                break;
            }
            from = at + 1;
        }
        for (std::size_t i = 0; i < lines.size(); ++i) {
            blocks.push_back(makeParagraph(i + 1 == lines.size()
                                               ? citedText(lines[i], n)
                                               : AttributedText::fromUtf8(lines[i])));
        }
        return blocks;
    }
    const std::string bare(text::trim(source.title.value_or("")));
    if (source.isTask) {
        auto task = makeTask(citedText(bare, n), source.status == "done");
        if (source.status == "cancelled") {
            auto cancelled = std::make_shared<Block>(*task);
            cancelled->metadata["taskCancelled"] = true;
            task = cancelled;
        }
        blocks.push_back(task);
    } else {
        blocks.push_back(makeParagraph(citedText(bare, n)));
    }
    return blocks;
}

bool acceptsInsightSource(const db::Thought& source, std::int64_t openNoteId,
                          bool previewingRemoteChange) {
    return source.insightId && *source.insightId == openNoteId && !previewingRemoteChange;
}

}  // namespace kestrova::thought_editor
