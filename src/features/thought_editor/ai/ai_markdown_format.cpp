/*
 * Carries a document through AI formatting as markdown and back. splitAiFormatSections yields one
 * run per stretch of text blocks, formatAiSection sends one non-blank run to the model,
 * rejoinAiFormatSections puts the answers into their runs, and aiFormatPreviewDocument parses the
 * result and restores the embeds. Answers are matched to runs by position alone, so their order
 * must be kept throughout.
 */
#include "features/thought_editor/ai/ai_markdown_format.h"

#include <algorithm>

#include "core/text/whitespace.h"
#include "document/conversions.h"
#include "features/ai/harness/common/ai_format_step.h"

namespace kestrova::thought_editor {

std::vector<std::string> AiFormatSections::sections() const {
    std::vector<std::string> out;
    for (const auto& run : runs) {
        // rejoinAiFormatSections applies the same blank test; if the two differed, answers would
        // land in the wrong runs. The run is passed on untrimmed.
        if (!text::trim(run).empty()) {
            out.push_back(run);
        }
    }
    return out;
}

AiFormatSections splitAiFormatSections(const Document& document) {
    return {textRunsMarkdown(document)};
}

bool documentHasEmbeds(const Document& document) {
    return std::any_of(document.blocks().begin(), document.blocks().end(),
                       [](const BlockPtr& b) { return !b->isTextBlock(); });
}

std::string rejoinAiFormatSections(const Document& working, const AiFormatSections& split,
                                   const std::vector<std::string>& formatted) {
    // Each non-empty run takes the next formatted section; an unformatted one keeps its text.
    std::vector<std::string> runs;
    std::size_t next = 0;
    // With runs "A", "", "B" and the single answer "a2", the result is "a2", "", "B".
    for (const auto& run : split.runs) {
        if (text::trim(run).empty()) {
            runs.emplace_back();
        } else if (next < formatted.size()) {
            runs.push_back(formatted[next++]);
        } else {
            runs.push_back(run);
            ++next;
        }
    }
    return documentToMarkdownWithEmbedPlaceholders(working, runs);
}

Document aiFormatPreviewDocument(std::string_view markdown, const Document& base) {
    Document converted = markdownToDocument(markdown);
    if (!documentHasEmbeds(base)) {
        return converted;
    }
    const auto embeds = embedPlaceholderMap(base);
    std::vector<BlockPtr> out;
    bool afterEmbed = false;
    for (const auto& block : converted.blocks()) {
        if (block->kind == BlockKind::Paragraph) {
            const std::string text(text::trim(blockPlainText(*block)));
            if (isEmbedPlaceholderLine(text)) {
                const auto it = std::find_if(embeds.begin(), embeds.end(),
                                             [&](const auto& e) { return e.first == text; });
                // A placeholder that matches no embed of the base stays in the document as an
                // ordinary paragraph.
                if (it != embeds.end()) {
                    out.push_back(copyDocumentNode(it->second));
                    afterEmbed = true;
                    continue;
                }
            }
        }
        if (afterEmbed && block->isTextBlock()) {
            const std::u16string& chars = block->text.text;
            std::size_t cut = 0;
            // "\n\nText" gives cut = 2 and leaves "Text". Only the block directly after the embed
            // is trimmed.
            while (cut < chars.size() &&
                   (chars[cut] == u'\n' || chars[cut] == u'\r' || chars[cut] == u'\u2028')) {
                ++cut;
            }
            if (cut > 0) {
                out.push_back(withText(*block, block->text.slice(cut, chars.size())));
                afterEmbed = false;
                continue;
            }
        }
        afterEmbed = false;
        out.push_back(block);
    }
    if (out.empty()) {
        return createEmptyDocument();
    }
    return Document(std::move(out));
}

Task<std::string> formatAiSection(std::string section, AiFormatRequest request,
                                  std::function<bool()> isCancelled,
                                  std::function<void(const std::string&)> onPartial) {
    // The draft is shared with the streaming callback, which the request may hold in a copy of its
    // own.
    auto draft = std::make_shared<std::string>();
    auto running =
        request(ai::AiFormatStep::system(), ai::AiFormatStep::userText(section),
                [draft, isCancelled, onPartial](const std::string& piece) {
                    // Tested before appending, so a piece that arrives after the cancel is not
                    // added to the draft.
                    if (isCancelled && isCancelled()) {
                        return false;
                    }
                    *draft += piece;
                    if (const auto shown = ai::AiFormatStep::preview(*draft); shown && onPartial) {
                        onPartial(*shown);
                    }
                    return true;
                });
    // A runtime failure is thrown out of here to the caller, and the draft so far is lost.
    co_await std::move(running);
    const auto answer = ai::AiFormatStep::finalText(*draft);
    if (!answer) {
        co_return section;
    }
    co_return ai::AiFormatStep::accept(*answer, section).value_or(section);
}

}  // namespace kestrova::thought_editor
