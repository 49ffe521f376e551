/*
 * Turns stored bodies, markdown and pasted text into Documents, and Documents into markdown and
 * plain text. Reading has a fixed order: math is protected, citations and wiki links become
 * markdown links, blocks are read, and only then are math and email links finished inside them.
 * Writing runs the block writer, then turns internal links back into wiki links. A RegexMatchError
 * makes a read fall back to one paragraph per line and a write keep its markdown links. Paste
 * tries plain lines first, then indented tasks, then general markdown.
 */
#include "document/conversions.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <optional>
#include <set>
#include <thread>

#include "core/json/json_reader.h"
#include "core/text/case.h"
#include "core/text/regex.h"
#include "core/text/utf.h"
#include "core/text/whitespace.h"
#include "document/body_json.h"
#include "document/markdown_blocks.h"
#include "document/markdown_extensions.h"

namespace kestrova::thought_editor {

namespace {

using text::Regex;
using text::RegexOptions;
using text::RegexSyntax;

// The block index goes between these two, as in KESTROVA_EMBED_NODE_3_PLACEHOLDER; writing and
// recognising a placeholder both depend on them.
constexpr std::string_view kEmbedPrefix = "KESTROVA_EMBED_NODE_";
constexpr std::string_view kEmbedSuffix = "_PLACEHOLDER";

// The pieces are views into the given text, which must outlive them. Empty lines are kept and the
// result has at least one entry: "" gives one empty line, and "a\n" gives "a" and "".
std::vector<std::string_view> splitLines(std::string_view text) {
    std::vector<std::string_view> out;
    std::size_t from = 0;
    while (true) {
        auto nl = text.find('\n', from);
        out.push_back(text.substr(from, nl == std::string_view::npos ? nl : nl - from));
        if (nl == std::string_view::npos) {
            return out;
        }
        from = nl + 1;
    }
}

// Reads prepared markdown (math protected) into a document, finishing the math and links.
Document finishRead(std::vector<BlockPtr> blocks, const std::vector<MathPlaceholder>& math) {
    Document doc(std::move(blocks));
    if (doc.empty()) {
        return createEmptyDocument();
    }
    // The block reader saw placeholders where the TeX was, so the math can only go back once the
    // blocks exist.
    restoreMathPlaceholders(doc, math);
    normalizeEmailLinks(doc);
    return doc;
}

std::string prepareLinks(std::string_view text) {
    return wikiLinksToMarkdownLinks(labelCitations(text));
}

}  // namespace

// A cancelled task, written [-], goes to the block reader as an open one and is marked afterwards
// by its ordinal among the task lines. For "- [x] a" and "- [-] b", taskCount ends at 2 and
// cancelledTasks holds 1, so the second Task block gets the mark. Math must already be protected
// by the caller.
Document parseMarkdownPreservingTaskStates(std::string_view markdown) {
    // After the bracket only a space or the end of the line is accepted, so "- [x]done" is not
    // counted as a task.
    static const Regex taskLine(R"(^[ \t]*[-*]\s+\[[ xX-]\]( .*)?$)",
                                RegexOptions{.syntax = RegexSyntax::EcmaScript});
    static const Regex cancelled(R"(^([ \t]*[-*]\s+)\[-\]( .*)?$)",
                                 RegexOptions{.syntax = RegexSyntax::EcmaScript});
    const std::string prepared = prepareLinks(markdown);
    if (prepared.empty()) {
        return createEmptyDocument();
    }
    std::string text;
    std::set<std::size_t> cancelledTasks;
    std::size_t taskCount = 0;
    bool first = true;
    for (auto line : splitLines(prepared)) {
        if (!first) {
            text += '\n';
        }
        first = false;
        if (taskLine.matches(line)) {
            if (auto m = cancelled.fullMatch(line)) {
                cancelledTasks.insert(taskCount);
                text.append(m->group(1));
                text += "[ ]";
                text.append(m->group(2));
            } else {
                text.append(line);
            }
            ++taskCount;
        } else {
            text.append(line);
        }
    }
    auto blocks = readMarkdownBlocks(text);
    if (blocks.empty()) {
        return createEmptyDocument();
    }
    if (!cancelledTasks.empty()) {
        // When the two counts differ no block is marked, and the cancelled lines stay open tasks
        // instead of the mark landing on the wrong ones.
        std::size_t tasks = 0;
        for (const auto& b : blocks) {
            tasks += b->kind == BlockKind::Task;
        }
        // Only when every task line became a task block can the numbers be trusted.
        if (tasks == taskCount) {
            std::size_t k = 0;
            for (auto& b : blocks) {
                if (b->kind != BlockKind::Task) {
                    continue;
                }
                // k advances on each Task block, cancelled or not, which keeps it in step with the
                // numbers taskCount gave out.
                if (cancelledTasks.contains(k++)) {
                    // Changing a copy and swapping the pointer leaves other holders of the old
                    // block unaffected.
                    auto copy = std::make_shared<Block>(*b);
                    copy->completed = false;
                    copy->metadata["taskCancelled"] = true;
                    b = copy;
                }
            }
        }
    }
    return Document(std::move(blocks));
}

// The last resort of every markdown read: one unstyled paragraph per line, so text a pattern
// could not decide (a regular-expression resource limit) is still shown, never lost.
static Document plainLinesDocument(std::string_view markdown) {
    std::vector<BlockPtr> blocks;
    // Trailing blank lines are trimmed away and make no paragraphs, while blank lines between
    // others become empty ones.
    for (auto line : splitLines(text::trimRight(markdown))) {
        blocks.push_back(makeParagraph(AttributedText::fromUtf8(line)));
    }
    return blocks.empty() ? createEmptyDocument() : Document(std::move(blocks));
}

Document markdownToDocument(std::string_view markdown) {
    try {
        auto prot = protectMathInMarkdown(text::trimRight(markdown));
        Document doc = parseMarkdownPreservingTaskStates(prot.text);
        return finishRead(std::move(doc.mutableBlocks()), prot.placeholders);
    } catch (const text::RegexMatchError&) {
        // The fallback starts again from the caller's markdown, because the protected text has
        // placeholders in place of the TeX.
        return plainLinesDocument(markdown);
    }
}

// Body JSON is used when the format is "superdoc", the text is not blank, its nesting is within
// the limit and it decodes to an object or array. A failed condition, or an exception while
// building the document, leads on to the markdown body.
Document thoughtToDocument(const StoredBody& thought) {
    if (thought.bodyFormat == "superdoc" && thought.bodyJson &&
        !text::trim(*thought.bodyJson).empty() && jsonNestingWithinLimit(*thought.bodyJson)) {
        // The nesting limit was tested in the condition above, so text that is too deep does not
        // reach the JSON reader.
        auto decoded = readJsonOrDiscarded<nlohmann::ordered_json>(*thought.bodyJson);
        // A bare number or string is valid JSON too, but has no place for a list of operations.
        if (!decoded.is_discarded() && (decoded.is_object() || decoded.is_array())) {
            try {
                return documentFromDeltaJson(decoded, thought.bodyPlaintext);
            } catch (const std::exception&) {
                // The markdown body below is the fallback for unreadable body JSON.
            }
        }
    }
    try {
        auto prot = protectMathInMarkdown(text::trimRight(thought.body));
        const std::string prepared = prepareLinks(prot.text);
        if (prepared.empty()) {
            return createEmptyDocument();
        }
        return finishRead(readMarkdownBlocks(prepared), prot.placeholders);
    } catch (const text::RegexMatchError&) {
        return plainLinesDocument(thought.body);
    }
}

// Internal links written back as wiki links; when that rewrite cannot be decided the markdown
// links stay, which read back the same.
static std::string withWikiLinks(std::string markdown) {
    if (markdown.empty()) {
        return markdown;
    }
    try {
        return internalLinksToWikiLinks(markdown);
    } catch (const text::RegexMatchError&) {
        return markdown;
    }
}

std::string documentToMarkdown(const Document& document) {
    return withWikiLinks(writeMarkdownBlocks(document.blocks()));
}

// Gives text from the block writer the same last step that documentToMarkdown applies itself.
std::string finishWrittenMarkdown(std::string written) {
    return withWikiLinks(std::move(written));
}

// Yields the selected blocks in document order, with text blocks at either end cut to the
// selection. A selection that cannot be normalized gives an empty list.
std::vector<BlockPtr> blocksInSelection(const Document& document,
                                        const DocumentSelection& selection) {
    auto range = document.normalize(selection);
    if (!range) {
        return {};
    }
    const auto& [start, end] = *range;
    // Both dereferences and the loop from a to b rely on normalize returning nodes that exist in
    // the document, the earlier one first.
    const std::size_t a = *document.indexOf(start.nodeId);
    const std::size_t b = *document.indexOf(end.nodeId);
    std::vector<BlockPtr> out;
    for (std::size_t i = a; i <= b; ++i) {
        const auto& block = document.at(i);
        // A block without text is taken whole, whatever its offset, and its pointer is shared, not
        // copied.
        if (!block->isTextBlock()) {
            out.push_back(block);
            continue;
        }
        // When a equals b both limits apply to one block: offsets 2 and 5 in "abcdefg" keep "cde".
        const std::size_t from = i == a ? start.offset : 0;
        const std::size_t to = i == b ? end.offset : block->text.length();
        out.push_back(withText(*block, block->text.slice(from, to)));
    }
    return out;
}

std::string markdownForSelection(const Document& document, const DocumentSelection& selection) {
    return withWikiLinks(
        writeMarkdownBlocks(blocksInSelection(document, selection), {.selectionIndent = true}));
}

// A math placeholder is written out as its TeX, while other placeholders stay as U+FFFC. The
// result can therefore be longer than the text, and offsets into one do not fit the other.
std::string attributedTextToPlainTextWithMath(const AttributedText& t) {
    std::u16string out;
    out.reserve(t.text.size());
    for (std::size_t i = 0; i < t.text.size(); ++i) {
        if (t.text[i] == kPlaceholderChar) {
            auto p = t.placeholders.find(i);
            if (p != t.placeholders.end()) {
                if (const auto* m = std::get_if<MathPlaceholder>(&p->second)) {
                    out += text::toUtf16(m->tex);
                    continue;
                }
            }
        }
        out += t.text[i];
    }
    return text::fromUtf16(out);
}

// Table cells are joined by tabs and rows by line feeds, so rows (a, b) and (c, d) give
// "a\tb\nc\td". Non-text kinds other than tables and files give an empty string.
std::string blockPlainText(const Block& block) {
    if (block.isTextBlock()) {
        return attributedTextToPlainTextWithMath(block.text);
    }
    if (block.kind == BlockKind::Table) {
        std::string out;
        for (std::size_t r = 0; r < block.rows.size(); ++r) {
            if (r) {
                out += '\n';
            }
            for (std::size_t c = 0; c < block.rows[r].size(); ++c) {
                if (c) {
                    out += '\t';
                }
                out += attributedTextToPlainTextWithMath(block.rows[r][c]->text);
            }
        }
        return out;
    }
    if (block.kind == BlockKind::File) {
        return std::string(text::trim(block.altText));
    }
    return {};
}

// A block with no plain text still gets its separator: an image between "a" and "b" gives
// "a\n\nb". Trimming the end means trailing empty blocks leave no trace.
std::string documentToPlaintext(const Document& document) {
    std::string out;
    for (std::size_t i = 0; i < document.size(); ++i) {
        if (i) {
            out += '\n';
        }
        out += blockPlainText(*document.at(i));
    }
    return std::string(text::trimRight(out));
}

// Accepts the input only if each line is a task and at least one is indented. A blank line between
// tasks or any other text gives nullopt, which sends a paste to the general markdown read.
std::optional<std::vector<IndentedTaskLine>> parseStandaloneIndentedTaskLines(
    std::string_view input) {
    // Whitespace is required after the bracket, so a bare "- [ ]" does not match and rejects the
    // whole input.
    static const Regex line(R"(^([ \t]*)([-*]\s+\[[ xX-]\]\s+.*)$)",
                            RegexOptions{.syntax = RegexSyntax::EcmaScript});
    const std::string text(text::trimRight(normalizeLineEndings(input)));
    std::vector<IndentedTaskLine> out;
    bool anyIndent = false;
    for (auto l : splitLines(text)) {
        auto m = text::trim(l).empty() ? std::nullopt : line.fullMatch(l);
        if (!m) {
            return std::nullopt;
        }
        int tabs = 0;
        int sp = 0;
        for (char c : m->group(1)) {
            (c == '\t' ? tabs : sp)++;
        }
        // A tab is one level and two spaces are one, an odd space being dropped: one tab and three
        // spaces give 1 + 3 / 2 = 2.
        const int indent = tabs + sp / 2;
        anyIndent = anyIndent || indent > 0;
        // The task text is copied because the line views point into a string local to this
        // function.
        out.push_back({indent, std::string(m->group(2))});
    }
    if (!anyIndent) {
        return std::nullopt;
    }
    return out;
}

namespace {

// Pasted lines are blocks of their own: a plain paragraph that the markdown reader joined
// across single line feeds is cut back into one paragraph per line. The text is cut in one pass
// (spans and placeholders dealt to the lines they touch): copying the block or walking all its
// spans per line made a paste of many lines quadratic.
std::vector<BlockPtr> cutIntoLines(const Block& b) {
    const std::u16string& t = b.text.text;
    std::vector<std::size_t> starts{0};
    for (std::size_t i = t.find(u'\n'); i != std::u16string::npos; i = t.find(u'\n', i + 1)) {
        starts.push_back(i + 1);
    }
    const std::size_t n = starts.size();
    auto lineEnd = [&](std::size_t i) { return i + 1 < n ? starts[i + 1] - 1 : t.size(); };
    std::vector<AttributedText> lines(n);
    for (std::size_t i = 0; i < n; ++i) {
        lines[i].text.assign(t, starts[i], lineEnd(i) - starts[i]);
    }
    auto lineOf = [&](std::size_t offset) {
        return static_cast<std::size_t>(std::upper_bound(starts.begin(), starts.end(), offset) -
                                        starts.begin()) -
               1;
    };
    for (const auto& [offset, p] : b.text.placeholders) {
        const std::size_t i = lineOf(offset);
        if (offset < lineEnd(i)) {
            // Offsets arrive in ascending order, so within a line the end is the right insertion
            // hint and no search is needed.
            lines[i].placeholders.emplace_hint(lines[i].placeholders.end(), offset - starts[i], p);
        }
    }
    for (const auto& s : b.text.spans) {
        for (std::size_t i = lineOf(s.start); i < n && starts[i] < s.end; ++i) {
            const std::size_t from = std::max(s.start, starts[i]);
            const std::size_t to = std::min(s.end, lineEnd(i));
            if (from < to) {
                lines[i].spans.push_back({s.attribution, from - starts[i], to - starts[i]});
            }
        }
    }
    // The long text is copied once here and then dropped, so the copies made per line carry only
    // the other fields.
    Block shell = b;
    shell.text = {};
    std::vector<BlockPtr> out;
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        auto line = std::make_shared<Block>(shell);
        line->text = std::move(lines[i]);
        // The first line keeps the paragraph's id; the others need new ones, because nodes are
        // looked up by id.
        if (i > 0) {
            line->id = newNodeId();
        }
        out.push_back(std::move(line));
    }
    return out;
}

Document withPastedLinesAsParagraphs(const Document& doc) {
    std::vector<BlockPtr> out;
    out.reserve(doc.size());
    for (const auto& b : doc.blocks()) {
        const std::string type = b->blockType();
        // Only plain paragraphs are cut; other kinds, and paragraphs with a block type of their
        // own, keep their line feeds.
        if (b->kind != BlockKind::Paragraph || (type != "paragraph" && !type.empty()) ||
            b->text.text.find(u'\n') == std::u16string::npos) {
            out.push_back(b);
            continue;
        }
        for (auto& line : cutIntoLines(*b)) {
            out.push_back(std::move(line));
        }
    }
    return Document(std::move(out));
}

// A line the markdown reader can only take as the plain text of a paragraph: it starts with a
// letter or a digit (not a list number), ends in no space, and holds no character that starts
// or marks up anything (emphasis, code, links, math, citations, tags, escapes, entities, HTML).
bool isPlainLine(std::string_view line) {
    // In Markdown an empty line separates paragraphs instead of making one, and two spaces at the
    // end of a line can mean a hard break.
    if (line.empty() || line.back() == ' ') {
        return false;
    }
    const auto c0 = static_cast<unsigned char>(line.front());
    if (!std::isalnum(c0)) {
        return false;
    }
    // "12. x" and "3) x" would be list items, so they are refused, as is a line of digits alone;
    // "3 apples" passes.
    if (std::isdigit(c0)) {
        const std::size_t digits = line.find_first_not_of("0123456789");
        if (digits == std::string_view::npos || line[digits] == '.' || line[digits] == ')') {
            return false;
        }
    }
    return std::all_of(line.begin(), line.end(), [](char ch) {
        const auto c = static_cast<unsigned char>(ch);
        // Bytes from 0x80 up belong to UTF-8 sequences, which hold no Markdown syntax. '-', '+'
        // and '=' can be allowed because the first-character test keeps them from opening a
        // bullet, a rule or a heading underline.
        return c >= 0x80 || std::isalnum(c) ||
               std::string_view(" ,.;?'\"()%+-/=").find(ch) != std::string_view::npos;
    });
}

// Plain lines become one paragraph each without the markdown reader, as the reader would make
// them: it took seconds over a paste of 200 000 such lines. Null when any line is not plain.
std::optional<Document> plainPastedLines(std::string_view text) {
    while (!text.empty() && text.back() == '\n') {
        text.remove_suffix(1);
    }
    if (text.empty()) {
        return std::nullopt;
    }
    // Reading and building a line's block is a scan, a few allocations and a UTF-16 copy; a
    // paste of a hundred thousand lines does it on a few threads, each over its own run of whole
    // lines, so the paste's turn stays short. Ids come from each thread's own generator.
    constexpr std::size_t kBytesPerThread = 256 * 1024;
    // Integer division picks the number of parts: 300 KiB gives 1, 600 KiB gives 2, and 1 MiB or
    // more gives 4.
    const std::size_t threads = std::clamp<std::size_t>(text.size() / kBytesPerThread, 1, 4);
    std::vector<std::size_t> starts{0};
    for (std::size_t t = 1; t < threads; ++t) {
        // Each part begins just after a line feed at or beyond its even share, so no line is
        // split. Taking the larger of that share and the previous start keeps the starts in order
        // when one long line covers several shares.
        const std::size_t nl = text.find('\n', std::max(starts.back(), t * text.size() / threads));
        // Past the end (an empty run) when the rest is one line.
        starts.push_back(nl == std::string_view::npos ? text.size() + 1 : nl + 1);
    }
    starts.push_back(text.size() + 1);  // past the last line's (absent) line break
    std::vector<std::vector<BlockPtr>> parts(threads);
    std::atomic<bool> notPlain = false;
    // Each call appends only to its own entry of parts, which already has its full size, so the
    // threads need no lock.
    auto build = [&](std::size_t part) {
        for (std::size_t start = starts[part]; start < starts[part + 1];) {
            // The last line has no line feed, so its end becomes the text size and start moves to
            // size + 1, the closing entry of starts, which ends the loop.
            const std::size_t end = std::min(text.find('\n', start), text.size());
            const std::string_view line = text.substr(start, end - start);
            // A relaxed load may notice the flag late, which costs some extra lines but not a
            // wrong result: the deciding read comes after the threads have joined.
            if (!isPlainLine(line) || notPlain.load(std::memory_order_relaxed)) {
                notPlain = true;
                return;
            }
            parts[part].push_back(makeParagraph(AttributedText::fromUtf8(line)));
            start = end + 1;
        }
    };
    {
        // Leaving this scope joins the helpers. Only then are parts and notPlain complete, and no
        // helper can outlive the locals that build captures by reference.
        std::vector<std::jthread> helpers;
        for (std::size_t t = 1; t < threads; ++t) {
            helpers.emplace_back(build, t);
        }
        build(0);
    }
    if (notPlain) {
        return std::nullopt;
    }
    // Appending the parts by index restores the order of the lines, whichever thread finished
    // first.
    std::vector<BlockPtr> blocks = std::move(parts[0]);
    for (std::size_t t = 1; t < threads; ++t) {
        blocks.insert(blocks.end(), std::make_move_iterator(parts[t].begin()),
                      std::make_move_iterator(parts[t].end()));
    }
    return Document(std::move(blocks));
}

}  // namespace

Document documentFromPastedMarkdown(std::string_view text) {
    if (auto plain = plainPastedLines(text)) {
        return std::move(*plain);
    }
    auto lines = parseStandaloneIndentedTaskLines(text);
    if (!lines) {
        return withPastedLinesAsParagraphs(markdownToDocument(text));
    }
    // The reader gets the tasks without indentation, as a flat list, and the levels are given back
    // by position. "- [ ] a" followed by "- [ ] b" behind four spaces gives indents 0 and 2.
    std::string joined;
    for (std::size_t i = 0; i < lines->size(); ++i) {
        joined += (i ? "\n" : "") + (*lines)[i].text;
    }
    Document doc = markdownToDocument(joined);
    std::size_t k = 0;
    for (auto& b : doc.mutableBlocks()) {
        if (b->kind == BlockKind::Task && k < lines->size()) {
            auto copy = std::make_shared<Block>(*b);
            copy->indent = (*lines)[k++].indent;
            b = copy;
        }
    }
    return doc;
}

// Text with a line feed is taken as markdown whatever it holds, while a single line must start
// with one of the listed markers. Trimming comes first, so a bare "# " has lost its space and does
// not count.
bool shouldParseAsMarkdown(std::string_view text, bool hasExplicitAttributions) {
    const auto trimmed = text::trim(text);
    if (hasExplicitAttributions || trimmed.empty()) {
        return false;
    }
    if (text.find('\n') != std::string_view::npos) {
        return true;
    }
    const std::string lower = text::toLower(trimmed);
    for (std::string_view p : {"# ", "## ", "### ", "#### ", "##### ", "###### ", "- ", "* ", "> ",
                               "```", "1. ", "- [ ]", "- [x]", "* [ ]", "* [x]"}) {
        if (lower.starts_with(p)) {
            return true;
        }
    }
    return false;
}

// A CR LF pair and a lone CR each become one line feed: "a\r\nb\rc" gives "a\nb\nc".
std::string normalizeLineEndings(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            out += '\n';
            if (i + 1 < text.size() && text[i + 1] == '\n') {
                ++i;
            }
        } else {
            out += text[i];
        }
    }
    return out;
}

// Only the two ends are compared, so spaces around the placeholder make the test fail and the
// middle is not examined.
bool isEmbedPlaceholderLine(std::string_view text) {
    return text.starts_with(kEmbedPrefix) && text.ends_with(kEmbedSuffix);
}

// The index counts the document's blocks, not its embeds: an image after one paragraph gets 1.
// Keys from embedPlaceholderMap thus fit the written markdown only while the block positions are
// the same.
std::string embedPlaceholderText(std::size_t blockIndex) {
    return std::string(kEmbedPrefix) + std::to_string(blockIndex) + std::string(kEmbedSuffix);
}

// The listed kinds get a Block of their own with the same id; other kinds, tables included, are
// returned as the same shared pointer.
BlockPtr copyDocumentNode(const BlockPtr& block) {
    switch (block->kind) {
        case BlockKind::Image:
        case BlockKind::HorizontalRule:
        case BlockKind::ImageRow:
        case BlockKind::Video:
        case BlockKind::Audio:
        case BlockKind::File:
            return std::make_shared<Block>(*block);
        default:
            return block;
    }
}

std::vector<std::pair<std::string, BlockPtr>> embedPlaceholderMap(const Document& document) {
    std::vector<std::pair<std::string, BlockPtr>> out;
    for (std::size_t i = 0; i < document.size(); ++i) {
        if (!document.at(i)->isTextBlock()) {
            out.emplace_back(embedPlaceholderText(i), copyDocumentNode(document.at(i)));
        }
    }
    return out;
}

std::string flushTextRun(const std::vector<BlockPtr>& run) {
    return std::string(text::trim(documentToMarkdown(Document(run))));
}

// A run is an unbroken sequence of text blocks, so paragraph, paragraph, image, paragraph gives
// two entries. Adjacent embeds add nothing between them.
std::vector<std::string> textRunsMarkdown(const Document& document) {
    std::vector<std::string> out;
    std::vector<BlockPtr> run;
    for (const auto& b : document.blocks()) {
        if (b->isTextBlock()) {
            run.push_back(b);
        } else if (!run.empty()) {
            // The entry is added even when the run's markdown is blank, so the n-th string still
            // belongs to the n-th run when the placeholders are written.
            out.push_back(flushTextRun(run));
            run.clear();
        }
    }
    if (!run.empty()) {
        out.push_back(flushTextRun(run));
    }
    return out;
}

// Expects one string per run, in the order textRunsMarkdown gives. Paragraph, image, paragraph
// with runs "a" and "b" gives "a", the placeholder for block 1 and "b", separated by blank lines.
std::string documentToMarkdownWithEmbedPlaceholders(const Document& document,
                                                    const std::vector<std::string>& runs) {
    std::vector<std::string> pieces;
    std::size_t k = 0;
    bool inRun = false;
    for (std::size_t i = 0; i < document.size(); ++i) {
        if (document.at(i)->isTextBlock()) {
            // The first block of a run stands for the whole run; the blocks after it are skipped
            // because their text is already in that string.
            if (!inRun) {
                inRun = true;
                if (k < runs.size()) {
                    auto t = text::trim(runs[k]);
                    if (!t.empty()) {
                        pieces.emplace_back(t);
                    }
                }
                // The count moves on even if the string was blank or absent, otherwise later runs
                // would take the wrong text.
                ++k;
            }
            continue;
        }
        inRun = false;
        pieces.push_back(embedPlaceholderText(i));
    }
    std::string out;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        out += (i ? "\n\n" : "") + pieces[i];
    }
    return std::string(text::trimRight(out));
}

}  // namespace kestrova::thought_editor
