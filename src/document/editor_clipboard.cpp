#include "document/editor_clipboard.h"

#include <gumbo.h>

#include <memory>
#include <optional>
#include <set>
#include <utility>

#include "core/text/base64.h"
#include "core/text/case.h"
#include "core/text/regex.h"
#include "core/text/utf.h"
#include "core/text/whitespace.h"
#include "document/body_json.h"
#include "document/conversions.h"
#include "document/markdown_extensions.h"

namespace kestrova::thought_editor {

namespace {

// Serves both element text and double-quoted attribute values, which is why quotes are escaped
// too. The input is read once, byte by byte, so an ampersand added here is not escaped again, and
// the bytes of multi-byte UTF-8 characters pass through because none of them equals an ASCII
// character.
std::string escapeHtml(std::string_view s) {
    std::string out;
    for (char c : s) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#x27;";
                break;
            case '/':
                out += "&#x2F;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// Writes each run of equal styling on its own, so tags nest properly even where styles overlap in
// the text. The text is escaped before any tag is added; escaping later would destroy the tags.
std::string inlineHtml(const AttributedText& t) {
    std::string out;
    for (const auto& run : t.runs()) {
        std::string piece;
        for (char c : escapeHtml(attributedTextToPlainTextWithMath(t.slice(run.start, run.end)))) {
            piece += c == '\n' ? std::string("<br>") : std::string(1, c);
        }
        // Each attribution wraps what is there already, so the first of the run ends up innermost:
        // bold then italics gives <em><strong>x</strong></em>. Kinds without a case add no tag,
        // and their text stays.
        for (const auto& a : run.attributions) {
            switch (a.kind) {
                case Attribution::Kind::Bold:
                    piece = "<strong>" + piece + "</strong>";
                    break;
                case Attribution::Kind::Italics:
                    piece = "<em>" + piece + "</em>";
                    break;
                case Attribution::Kind::Underline:
                    piece = "<u>" + piece + "</u>";
                    break;
                case Attribution::Kind::Strikethrough:
                    piece = "<s>" + piece + "</s>";
                    break;
                case Attribution::Kind::Code:
                    piece = "<code>" + piece + "</code>";
                    break;
                case Attribution::Kind::Link:
                    piece = "<a href=\"" + escapeHtml(a.value) + "\">" + piece + "</a>";
                    break;
                default:
                    break;
            }
        }
        out += piece;
    }
    return out;
}

// Gives the markup for programs that do not read the marker. Each list item or task becomes a list
// of its own, and its indent is not written. Kinds without a case, such as an image row, give an
// empty string and travel only in the marker's payload.
std::string blockHtml(const Block& b) {
    switch (b.kind) {
        case BlockKind::Task:
            return std::string("<ul><li><input type=\"checkbox\"") +
                   (b.completed ? " checked" : "") + ">" + inlineHtml(b.text) + "</li></ul>";
        case BlockKind::ListItem:
            return std::string(b.ordered ? "<ol>" : "<ul>") + "<li>" + inlineHtml(b.text) +
                   "</li>" + (b.ordered ? "</ol>" : "</ul>");
        case BlockKind::Paragraph: {
            const std::string type = b.blockType();
            if (type == "code") {
                // Line feeds stay as they are here, unlike in inlineHtml, because pre shows them;
                // inline styles are not written.
                return "<pre><code>" + escapeHtml(attributedTextToPlainTextWithMath(b.text)) +
                       "</code></pre>";
            }
            // Exactly seven characters with a final digit from 1 to 6: "header3" becomes h3, while
            // "header7" or "header12" falls through to a plain paragraph. The size test comes
            // first so that type[6] exists.
            if (type.size() == 7 && type.starts_with("header") && type[6] >= '1' &&
                type[6] <= '6') {
                const std::string tag = "h" + type.substr(6);
                return "<" + tag + ">" + inlineHtml(b.text) + "</" + tag + ">";
            }
            if (type == "blockquote") {
                return "<blockquote>" + inlineHtml(b.text) + "</blockquote>";
            }
            return "<p>" + inlineHtml(b.text) + "</p>";
        }
        case BlockKind::Table: {
            std::string out = "<table>";
            for (const auto& row : b.rows) {
                out += "<tr>";
                for (const auto& cell : row) {
                    out += "<td>" + inlineHtml(cell->text) + "</td>";
                }
                out += "</tr>";
            }
            return out + "</table>";
        }
        case BlockKind::Image:
            // A link to a stored asset means nothing outside the program, so such an image writes
            // no tag; the payload still carries the block.
            return assetIdOfMediaLink(b.url) ? std::string()
                                             : "<img src=\"" + escapeHtml(b.url) + "\">";
        case BlockKind::HorizontalRule:
            return "<hr>";
        default:
            return {};
    }
}

// --- reading ---

constexpr int kMaxDepth = 256;  // deeper markup contributes nothing (no unbounded recursion)

// Empty for text, comments and tags Gumbo does not know. Callers compare the result with known
// names, so an unknown element is treated as inline and its children are still read.
std::string tagName(const GumboNode* n) {
    if (n->type != GUMBO_NODE_ELEMENT && n->type != GUMBO_NODE_TEMPLATE) {
        return {};
    }
    if (n->v.element.tag == GUMBO_TAG_UNKNOWN) {
        return {};
    }
    return gumbo_normalized_tagname(n->v.element.tag);
}

// Null means the attribute is absent; one written without a value gives an empty string, which
// parseList relies on for "checked". The pointer belongs to the parse tree and dies with it.
const char* attr(const GumboNode* n, const char* name) {
    if (n->type != GUMBO_NODE_ELEMENT && n->type != GUMBO_NODE_TEMPLATE) {
        return nullptr;
    }
    const GumboAttribute* a = gumbo_get_attribute(&n->v.element.attributes, name);
    return a ? a->value : nullptr;
}

// Anything but an element or template gives an empty list, so callers can recurse without testing
// the node type; reading v.element of a text node would read the wrong union member.
std::vector<const GumboNode*> children(const GumboNode* n) {
    std::vector<const GumboNode*> out;
    if (n->type != GUMBO_NODE_ELEMENT && n->type != GUMBO_NODE_TEMPLATE) {
        return out;
    }
    const GumboVector& v = n->v.element.children;
    for (unsigned i = 0; i < v.length; ++i) {
        out.push_back(static_cast<const GumboNode*>(v.data[i]));
    }
    return out;
}

// Tags that end the paragraph being gathered in parseBlocks. Every other element, known or not,
// joins its neighbours as inline content.
bool isBlockTag(const std::string& t) {
    static const std::set<std::string> tags{"p",  "div",        "section", "article", "h1",   "h2",
                                            "h3", "h4",         "h5",      "h6",      "ul",   "ol",
                                            "li", "blockquote", "pre",     "hr",      "table"};
    return tags.contains(t);
}

// Appends the text exactly as parsed, with no collapsing of whitespace, which is what preformatted
// text needs; appendText is the collapsing counterpart.
void textContent(const GumboNode* n, std::string& out, int depth) {
    if (n->type == GUMBO_NODE_TEXT || n->type == GUMBO_NODE_WHITESPACE ||
        n->type == GUMBO_NODE_CDATA) {
        out += n->v.text.text;
        return;
    }
    if (depth > kMaxDepth) {
        return;
    }
    for (const auto* c : children(n)) {
        textContent(c, out, depth + 1);
    }
}

// Walks a parsed tree once and collects blocks in document order. Each call of inlineText may
// leave pictures in inlinePictures_, so the caller has to follow it with pushParagraphs or
// pushPicturesAfter; otherwise they would be attached to whatever text is read next.
class HtmlReader {
  public:
    std::vector<BlockPtr> blocks;

    // Neighbouring inline nodes are gathered until a block tag comes, then become one paragraph:
    // "a<b>c</b><p>d</p>e" gives "ac", "d" and "e". `blockType` is inherited from an enclosing
    // blockquote, and empty stands for a plain paragraph.
    void parseBlocks(const std::vector<const GumboNode*>& nodes, const std::string& blockType,
                     int depth) {
        std::vector<const GumboNode*> pending;
        auto flush = [&]() {
            if (pending.empty()) {
                return;
            }
            AttributedText t = inlineText(pending, depth);
            pending.clear();
            // Empty text is dropped here, because the line breaks between two block tags also
            // arrive as pending nodes and would otherwise put a blank paragraph between every two
            // blocks.
            pushParagraphs(std::move(t), typeOr(blockType), false);
        };
        for (const auto* n : nodes) {
            const std::string tag = tagName(n);
            if (!isBlockTag(tag)) {
                pending.push_back(n);
                continue;
            }
            // Must come before the block is read, and before the depth test, so the text in front
            // of it keeps its place and is not lost when the block itself is too deep.
            flush();
            if (depth > kMaxDepth) {
                continue;
            }
            if (tag == "ul" || tag == "ol") {
                parseList(n, 0, depth + 1);
            } else if (tag == "blockquote") {
                // The type is handed down, so each paragraph inside the quote becomes a quote
                // block; headings, lists and code inside it keep their own kind.
                parseBlocks(children(n), "blockquote", depth + 1);
            } else if (tag == "pre") {
                std::string text;
                textContent(n, text, depth);
                blocks.push_back(
                    makeParagraph(AttributedText::fromUtf8(normalizeLineEndings(text)), "code"));
            } else if (tag == "hr") {
                auto b = std::make_shared<Block>();
                b->id = newNodeId();
                b->kind = BlockKind::HorizontalRule;
                b->metadata["blockType"] = "horizontalRule";
                blocks.push_back(b);
            } else if (tag == "table") {
                parseTable(n, depth + 1);
            } else if (tag.size() == 2 && tag[0] == 'h' && tag[1] >= '1' && tag[1] <= '6') {
                // "h2" becomes "header2", the type blockHtml turns back into h2.
                blocks.push_back(makeParagraph(inlineText(children(n), depth + 1),
                                               std::string("header") + tag[1]));
                pushPicturesAfter();
            } else {
                // Here come p, div, section, article and an li outside a list. With a block among
                // its direct children the element is only a container and is walked; otherwise its
                // content is one paragraph, kept even when empty so that blank lines of the source
                // survive.
                const auto kids = children(n);
                const bool hasBlock = std::any_of(
                    kids.begin(), kids.end(), [](const auto* k) { return isBlockTag(tagName(k)); });
                if (hasBlock) {
                    parseBlocks(kids, blockType, depth + 1);
                } else {
                    pushParagraphs(inlineText(kids, depth + 1), typeOr(blockType), true);
                }
            }
        }
        // Inline content after the last block has no following tag to flush it.
        flush();
    }

    std::vector<EmbeddedHtmlPicture> pictures;
    std::vector<CutHtmlParagraph> cutParagraphs;
    std::map<std::string, HtmlParagraphPiece> pieces;

  private:
    // Pictures met by the inline text read last: where in its text each stood, and its address.
    std::vector<std::pair<std::size_t, std::string>> inlinePictures_;

    static std::string typeOr(const std::string& t) { return t.empty() ? "paragraph" : t; }

    // The block gets no address of its own; its id is the key by which the caller later supplies
    // the real picture.
    BlockPtr pictureStandIn(std::string dataUrl) {
        auto b = std::make_shared<Block>();
        b->id = newNodeId();
        b->kind = BlockKind::Image;
        b->metadata["blockType"] = "image";
        pictures.push_back({b->id, std::move(dataUrl)});
        return b;
    }

    // A picture is a block of its own: the paragraph it stood in is cut around it.
    void pushParagraphs(AttributedText t, const std::string& type, bool keepEmpty) {
        // Taking the list also empties it, so these pictures cannot be counted again for the next
        // paragraph.
        auto found = std::exchange(inlinePictures_, {});
        if (found.empty()) {
            // `keepEmpty` matters only without pictures: a paragraph holding nothing but a picture
            // leaves no empty paragraph beside it.
            if (keepEmpty || !t.empty()) {
                blocks.push_back(makeParagraph(std::move(t), type));
            }
            return;
        }
        // The index this paragraph will have once it is appended at the end. Nothing in between
        // may append to cutParagraphs, and the text is moved there last because the pieces are
        // sliced from it.
        const std::size_t paragraph = cutParagraphs.size();
        std::size_t from = 0;
        for (auto& [at, url] : found) {
            pushPiece(t, from, at, type, paragraph);
            blocks.push_back(pictureStandIn(std::move(url)));
            pieces[blocks.back()->id] = {paragraph, at, at};
            from = at;
        }
        pushPiece(t, from, t.length(), type, paragraph);
        cutParagraphs.push_back({std::move(t), type});
    }

    // Trims blanks at the cut edges and records the trimmed range; a piece of blanks alone yields
    // no block. The trimmed blanks are not lost, as the whole text stays in cutParagraphs and
    // returns when pieces are joined.
    void pushPiece(const AttributedText& t, std::size_t start, std::size_t end,
                   const std::string& type, std::size_t paragraph) {
        const auto blank = [&](std::size_t i) { return t.text[i] == u' ' || t.text[i] == u'\n'; };
        while (start < end && blank(start)) {
            ++start;
        }
        while (end > start && blank(end - 1)) {
            --end;
        }
        if (start < end) {
            blocks.push_back(makeParagraph(t.slice(start, end), type));
            pieces[blocks.back()->id] = {paragraph, start, end};
        }
    }

    // A list item, heading or table cannot hold a picture: its pictures follow it.
    void pushPicturesAfter() {
        for (auto& [at, url] : std::exchange(inlinePictures_, {})) {
            blocks.push_back(pictureStandIn(std::move(url)));
        }
    }

    // Styles are gathered as ranges and applied after all text is in. The ranges hold because text
    // is only appended, never removed, during the walk.
    AttributedText inlineText(const std::vector<const GumboNode*>& nodes, int depth) {
        AttributedText out;
        std::vector<std::tuple<Attribution, std::size_t, std::size_t>> spans;
        for (const auto* n : nodes) {
            visit(n, {}, out, spans, depth);
        }
        for (const auto& [a, s, e] : spans) {
            out.addAttribution(a, s, e);
        }
        return out;
    }

    // `attrs` is taken by value: an element adds its styles to its own copy, which its children
    // inherit and its siblings do not see. The depth limit drops elements, but text nodes are
    // taken before it.
    void visit(const GumboNode* n, std::vector<Attribution> attrs, AttributedText& out,
               std::vector<std::tuple<Attribution, std::size_t, std::size_t>>& spans, int depth) {
        if (n->type == GUMBO_NODE_TEXT || n->type == GUMBO_NODE_WHITESPACE ||
            n->type == GUMBO_NODE_CDATA) {
            appendText(n->v.text.text, attrs, out, spans);
            return;
        }
        if ((n->type != GUMBO_NODE_ELEMENT && n->type != GUMBO_NODE_TEMPLATE) ||
            depth > kMaxDepth) {
            return;
        }
        const std::string tag = tagName(n);
        // Lists are left out because collectLists makes items of them, and reading them here too
        // would repeat their text in the parent item. Checkboxes are read by findCheckbox; the
        // rest hold no visible text.
        if (tag == "script" || tag == "style" || tag == "meta" || tag == "link" || tag == "input" ||
            tag == "ul" || tag == "ol") {
            return;
        }
        if (tag == "br") {
            out.appendPlain(u"\n");
            return;
        }
        if (tag == "img") {
            // Only a picture carried in the markup itself can be kept; one at another address
            // would have to be fetched from there.
            const char* src = attr(n, "src");
            // A missing src becomes an empty address, which fails the test below. The scheme is
            // compared in lower case, so "DATA:" counts as well.
            const std::string_view address = src != nullptr ? text::trim(src) : "";
            if (text::toLower(address.substr(0, 5)) == "data:") {
                inlinePictures_.emplace_back(out.text.size(), std::string(address));
            }
            return;
        }
        if (tag == "b" || tag == "strong")
            attrs.push_back(Attribution::bold());
        if (tag == "i" || tag == "em")
            attrs.push_back(Attribution::italics());
        if (tag == "u")
            attrs.push_back(Attribution::underline());
        if (tag == "s" || tag == "strike" || tag == "del")
            attrs.push_back(Attribution::strikethrough());
        if (tag == "code")
            attrs.push_back(Attribution::code());
        if (tag == "a") {
            const char* href = attr(n, "href");
            // The address is trimmed before the test, since a leading space would become part of
            // the scheme and the link would be refused. A refused link loses only its address; its
            // text stays.
            if (href && *href && isAllowedPastedLink(text::trim(href))) {
                attrs.push_back(Attribution::link(std::string(text::trim(href))));
            }
        }
        if (const char* style = attr(n, "style")) {
            // The patterns run on the lowercased style. Weights from 600 to 900 count as bold, so
            // "font-weight: 700" does and 400 does not. [^;]* keeps a match inside one declaration
            // while allowing several values: "text-decoration-line: underline line-through" sets
            // both styles.
            static const text::Regex bold(R"(font-weight\s*:\s*(bold|[6-9]00))");
            static const text::Regex italic(R"(font-style\s*:\s*italic)");
            static const text::Regex underline(R"(text-decoration[^:]*:\s*[^;]*underline)");
            static const text::Regex strike(R"(text-decoration[^:]*:\s*[^;]*line-through)");
            const std::string s = text::toLower(style);
            try {
                if (bold.contains(s))
                    attrs.push_back(Attribution::bold());
                if (italic.contains(s))
                    attrs.push_back(Attribution::italics());
                if (underline.contains(s))
                    attrs.push_back(Attribution::underline());
                if (strike.contains(s))
                    attrs.push_back(Attribution::strikethrough());
            } catch (const text::RegexMatchError&) {
                // A style too large to decide adds no styles; its text still counts.
            }
        }
        for (const auto* c : children(n)) {
            visit(c, attrs, out, spans, depth + 1);
        }
    }

    // Collapses whitespace as a browser does, also across text nodes. "a \n b " becomes "a b ",
    // with the last space kept because the next node may go on with a word. No-break spaces are
    // not in the list and stay.
    static void appendText(std::string_view raw, const std::vector<Attribution>& attrs,
                           AttributedText& out,
                           std::vector<std::tuple<Attribution, std::size_t, std::size_t>>& spans) {
        std::u16string collapsed;
        bool space = false;
        for (char16_t c : text::toUtf16(raw)) {
            if (c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f') {
                space = true;
                continue;
            }
            if (space) {
                collapsed += u' ';
                space = false;
            }
            collapsed += c;
        }
        if (space) {
            collapsed += u' ';
        }
        // A space at the start of the text, or after a space or line feed already written, is
        // dropped: "<b>a </b> b" gives "a b" with one space.
        const bool atStart =
            out.text.empty() || out.text.back() == u' ' || out.text.back() == u'\n';
        if (atStart) {
            const auto first = collapsed.find_first_not_of(u' ');
            collapsed = first == std::u16string::npos ? u"" : collapsed.substr(first);
        }
        if (collapsed.empty()) {
            return;
        }
        const std::size_t start = out.text.size();
        out.text += collapsed;
        for (const auto& a : attrs) {
            spans.emplace_back(a, start, out.text.size());
        }
    }

    // Finds the lists inside an item even when other elements wrap them. It stops at the first
    // list on each path, because parseList goes on from there with the next indent.
    void collectLists(const GumboNode* n, int indent, int depth) {
        for (const auto* c : children(n)) {
            const std::string tag = tagName(c);
            if (tag == "ul" || tag == "ol") {
                parseList(c, indent, depth + 1);
            } else if (depth < kMaxDepth) {
                collectLists(c, indent, depth + 1);
            }
        }
    }

    static const GumboNode* findCheckbox(const GumboNode* n, int depth) {
        for (const auto* c : children(n)) {
            const std::string tag = tagName(c);
            if (tag == "input") {
                const char* type = attr(c, "type");
                if (type && text::toLower(type) == "checkbox") {
                    return c;
                }
            }
            if (depth < kMaxDepth) {
                if (const auto* f = findCheckbox(c, depth + 1)) {
                    return f;
                }
            }
        }
        return nullptr;
    }

    // Makes one block per li, and other children of the list are skipped. An item is a task when
    // it holds a checkbox or is marked data-type "taskItem".
    void parseList(const GumboNode* list, int indent, int depth) {
        const bool ordered = tagName(list) == "ol";
        for (const auto* item : children(list)) {
            if (tagName(item) != "li") {
                continue;
            }
            AttributedText text = inlineText(children(item), depth + 1);
            const GumboNode* box = findCheckbox(item, depth + 1);
            const char* dataType = attr(item, "data-type");
            if (!box && !(dataType && std::string_view(dataType) == "taskItem")) {
                auto b =
                    std::const_pointer_cast<Block>(makeListItem(std::move(text), ordered, indent));
                b->metadata["blockType"] = "listItem";
                blocks.push_back(b);
                pushPicturesAfter();
            } else {
                const char* checked = attr(item, "data-checked");
                // The checkbox decides when there is one, by the mere presence of "checked";
                // data-checked counts only without it and must be exactly "true".
                const bool done = box ? attr(box, "checked") != nullptr
                                      : checked && std::string_view(checked) == "true";
                auto b = std::const_pointer_cast<Block>(makeTask(std::move(text), done, indent));
                b->metadata["blockType"] = "task";
                blocks.push_back(b);
                pushPicturesAfter();
            }
            // Nested lists come after the item and its pictures, so parents precede their
            // children: "a" holding a list with "b" gives a at indent 0, then b at indent 1.
            if (depth < kMaxDepth) {
                collectLists(item, indent + 1, depth + 1);
            }
        }
    }

    // Looks through wrappers such as tbody, but not below a tr, so the rows of a table nested in a
    // cell do not join the outer table.
    void collectRows(const GumboNode* n, std::vector<const GumboNode*>& rows, int depth) {
        for (const auto* c : children(n)) {
            if (tagName(c) == "tr") {
                rows.push_back(c);
            } else if (depth < kMaxDepth) {
                collectRows(c, rows, depth + 1);
            }
        }
    }

    // Rows without cells are dropped and shorter ones padded, so all rows end up equally wide:
    // rows of 3 and 1 cells become 3 and 3. Pictures from all cells gather up and follow the
    // table.
    void parseTable(const GumboNode* table, int depth) {
        std::vector<const GumboNode*> trs;
        collectRows(table, trs, depth);
        std::vector<std::vector<BlockPtr>> rows;
        std::size_t width = 0;
        for (const auto* tr : trs) {
            std::vector<BlockPtr> cells;
            for (const auto* c : children(tr)) {
                const std::string tag = tagName(c);
                if (tag == "td" || tag == "th") {
                    cells.push_back(makeParagraph(inlineText(children(c), depth + 1)));
                }
            }
            if (!cells.empty()) {
                width = std::max(width, cells.size());
                rows.push_back(std::move(cells));
            }
        }
        if (rows.empty()) {
            pushPicturesAfter();
            return;
        }
        for (auto& r : rows) {
            while (r.size() < width) {
                r.push_back(makeParagraph(AttributedText()));
            }
        }
        auto b = std::make_shared<Block>();
        b->id = newNodeId();
        b->kind = BlockKind::Table;
        b->rows = std::move(rows);
        blocks.push_back(b);
        pushPicturesAfter();
    }
};

// Returns the first element in document order that carries the marker attribute, or null. The
// temporary string lives until the call ends, which is long enough for the lookup.
const GumboNode* findMarker(const GumboNode* n, int depth) {
    if (attr(n, std::string(kDocumentMarkerAttribute).c_str())) {
        return n;
    }
    if (depth > kMaxDepth) {
        return nullptr;
    }
    for (const auto* c : children(n)) {
        if (const auto* f = findMarker(c, depth + 1)) {
            return f;
        }
    }
    return nullptr;
}

const GumboNode* findBody(const GumboNode* root) {
    for (const auto* c : children(root)) {
        if (tagName(c) == "body") {
            return c;
        }
    }
    return root;
}

// Removes links whose scheme pasted content may not carry.
void sanitizeLinks(Document& doc) {
    // Blocks are shared through pointers, so a changed one is replaced by a new block rather than
    // written to. The loop reads the spans of the old text while removing from the copy, which
    // keeps the iteration valid.
    for (auto& b : doc.mutableBlocks()) {
        if (!b->isTextBlock()) {
            continue;
        }
        AttributedText t = b->text;
        bool changed = false;
        for (const auto& s : b->text.spans) {
            if (s.attribution.kind == Attribution::Kind::Link &&
                !isAllowedPastedLink(s.attribution.value)) {
                t.removeAttribution(s.attribution, s.start, s.end);
                changed = true;
            }
        }
        if (changed) {
            b = withText(*b, std::move(t));
        }
    }
}

// The caller passes a node found by findMarker, so the attribute is there. Bad base64 or invalid
// UTF-8 gives nullopt, and the caller then reads the visible markup instead.
std::optional<Document> readMarker(const GumboNode* marker) {
    const char* value = attr(marker, std::string(kDocumentMarkerAttribute).c_str());
    auto bytes = text::base64Decode(text::trim(value));
    if (!bytes) {
        return std::nullopt;
    }
    std::string json(bytes->begin(), bytes->end());
    if (!text::isValidUtf8(json)) {
        return std::nullopt;
    }
    Document doc = documentFromJson(json);
    for (auto& b : doc.mutableBlocks()) {
        if (b->kind == BlockKind::Table) {
            b = copyTableWithFreshIds(*b);
        } else if (b->kind == BlockKind::Task && b->metadata.contains("taskId")) {
            // Dropped here as well as on copying, so that a payload that still has a taskId does
            // not bring in a second task with the same one.
            auto copy = std::make_shared<Block>(*b);
            copy->metadata.erase("taskId");
            b = copy;
        }
    }
    if (const char* count = attr(marker, std::string(kNodeCountAttribute).c_str())) {
        try {
            std::size_t used = 0;
            const long long n = std::stoll(count, &used);
            // Only empty paragraphs past the recorded count may go: with a count of 2 and three
            // blocks, the third is cut if it is an empty paragraph, and otherwise all three stay.
            // The range test must come first, or begin() + n could pass the end.
            const bool trailingEmpty =
                n > 0 && static_cast<std::size_t>(n) < doc.size() &&
                std::all_of(doc.blocks().begin() + n, doc.blocks().end(), [](const BlockPtr& b) {
                    return b->kind == BlockKind::Paragraph && b->text.empty();
                });
            // The whole value must be a number: "2x" parses as 2 but uses one character of two, so
            // it is ignored.
            if (used == std::string_view(count).size() && trailingEmpty) {
                doc.mutableBlocks().resize(static_cast<std::size_t>(n));
            }
        } catch (const std::exception&) {
            // A count that does not parse keeps every block.
        }
    }
    return doc;
}

// Frees the tree with the options it was parsed with. All node pointers and attribute strings die
// with it, so results have to copy what they keep.
struct GumboOutputDeleter {
    void operator()(GumboOutput* o) const { gumbo_destroy_output(&kGumboDefaultOptions, o); }
};

}  // namespace

// Accepts only the listed schemes, in any letter case. An address without a colon, such as a
// relative one, is refused.
bool isAllowedPastedLink(std::string_view url) {
    const auto colon = url.find(':');
    if (colon == std::string_view::npos) {
        return false;
    }
    const std::string scheme = text::toLower(url.substr(0, colon));
    return scheme == "http" || scheme == "https" || scheme == "mailto" || scheme == "kestrova" ||
           scheme == "kestro-citation" || scheme == "kestrova-media";
}

// The blocks may be the note's own, so taskId is erased from a copy; only the returned list points
// to it, and the note keeps its task unchanged.
std::vector<BlockPtr> clipboardBlocksForRange(const Document& document,
                                              const DocumentSelection& range) {
    auto blocks = blocksInSelection(document, range);
    for (auto& b : blocks) {
        if (b->metadata.contains("taskId")) {
            auto copy = std::make_shared<Block>(*b);
            copy->metadata.erase("taskId");
            b = copy;
        }
    }
    return blocks;
}

std::string clipboardHtmlForRange(const Document& document, const DocumentSelection& range) {
    const auto blocks = clipboardBlocksForRange(document, range);
    // Base64 contains no quotes or angle brackets, so the payload needs no escaping inside the
    // attribute. The block count beside it lets readMarker cut empty paragraphs that appear after
    // the last real block.
    const std::string payload = text::base64Encode(documentToJson(Document(blocks)));
    std::string html = "<div " + std::string(kDocumentMarkerAttribute) + "=\"" + payload + "\" " +
                       std::string(kNodeCountAttribute) + "=\"" + std::to_string(blocks.size()) +
                       "\">";
    for (const auto& b : blocks) {
        html += blockHtml(*b);
    }
    return html + "</div>";
}

// Gives asset ids in order, with repeats kept. An image with any other address gives none, and row
// items with a blank id are skipped.
std::vector<std::string> mediaReferencesOf(const Block& block) {
    std::vector<std::string> out;
    if (block.kind == BlockKind::Image) {
        if (auto id = assetIdOfMediaLink(block.url)) {
            out.push_back(*id);
        }
    } else if (block.kind == BlockKind::ImageRow) {
        for (const auto& item : block.imageRowItems) {
            auto id = text::trim(item.assetId);
            if (!id.empty()) {
                out.emplace_back(id);
            }
        }
    }
    return out;
}

std::vector<std::string> imageAssetIdsInRange(const Document& document,
                                              const DocumentSelection& range) {
    std::vector<std::string> out;
    for (const auto& b : blocksInSelection(document, range)) {
        for (auto& id : mediaReferencesOf(*b)) {
            out.push_back(std::move(id));
        }
    }
    return out;
}

bool rangeConsistsOfImageBlocks(const Document& document, const DocumentSelection& range) {
    const auto blocks = blocksInSelection(document, range);
    // The empty test is needed because all_of is true for an empty list, and a selection without
    // blocks is not a selection of images.
    return !blocks.empty() && std::all_of(blocks.begin(), blocks.end(), [](const BlockPtr& b) {
        return b->kind == BlockKind::Image || b->kind == BlockKind::ImageRow;
    });
}

ClipboardHtml readClipboardHtml(std::string_view html) {
    std::unique_ptr<GumboOutput, GumboOutputDeleter> output(
        gumbo_parse_with_options(&kGumboDefaultOptions, html.data(), html.size()));
    if (!output) {
        return {};
    }
    const GumboNode* body = findBody(output->root);
    // Once a marker is readable, everything around it is ignored. Its pictures and pieces stay
    // empty, so assemblePastedHtml returns the document as it is.
    if (const GumboNode* marker = findMarker(body, 0)) {
        if (auto doc = readMarker(marker)) {
            // Payload blocks never pass through visit, where links of ordinary markup are checked,
            // so their links are checked here.
            sanitizeLinks(*doc);
            return {std::move(*doc), {}, {}, {}};
        }
    }
    HtmlReader reader;
    reader.parseBlocks(children(body), "", 0);
    ClipboardHtml out{Document(std::move(reader.blocks)), std::move(reader.pictures),
                      std::move(reader.cutParagraphs), std::move(reader.pieces)};
    normalizeEmailLinks(out.document);
    return out;
}

Document assemblePastedHtml(const ClipboardHtml& pasted,
                            const std::function<BlockPtr(const std::string& nodeId)>& picture) {
    if (pasted.pictures.empty()) {
        return pasted.document;
    }
    std::set<std::string> standIns;
    for (const auto& p : pasted.pictures) {
        standIns.insert(p.nodeId);
    }
    std::vector<BlockPtr> out;
    // The pieces of one cut paragraph met since the last picture kept: one paragraph again.
    std::optional<HtmlParagraphPiece> run;
    std::optional<BlockPtr> runBlock;  // the piece as read, while the run holds only it
    // A run of one piece reuses the block as read, with its id; a joined run is sliced anew from
    // the whole paragraph. Calling it with no run does nothing, so it can be called before any
    // push.
    const auto endRun = [&] {
        if (runBlock) {
            out.push_back(*runBlock);
        } else if (run) {
            const auto& cut = pasted.cutParagraphs.at(run->paragraph);
            out.push_back(makeParagraph(cut.text.slice(run->start, run->end), cut.blockType));
        }
        run.reset();
        runBlock.reset();
    };
    for (const auto& block : pasted.document.blocks()) {
        const auto piece = pasted.pieces.find(block->id);
        // The bounds test keeps the at() in endRun from throwing on a piece that names no cut
        // paragraph.
        const bool inCut =
            piece != pasted.pieces.end() && piece->second.paragraph < pasted.cutParagraphs.size();
        if (standIns.contains(block->id)) {
            if (BlockPtr kept = picture ? picture(block->id) : nullptr) {
                // The run has to be written out before the picture, or the text in front of it
                // would land behind it. The next piece then starts a new run.
                endRun();
                out.push_back(std::move(kept));
            } else if (!inCut || !run || run->paragraph != piece->second.paragraph) {
                endRun();  // the pieces after it are of another paragraph
            }
            continue;
        }
        if (!inCut) {
            endRun();
            out.push_back(block);
            continue;
        }
        if (run && run->paragraph == piece->second.paragraph) {
            // Only the end moves, so the run covers the blanks trimmed at the cut. The single
            // block no longer matches the range and is let go.
            run->end = piece->second.end;
            runBlock.reset();
            continue;
        }
        endRun();
        run = piece->second;
        runBlock = block;
    }
    // The last run has no block after it to close it.
    endRun();
    Document document(std::move(out));
    normalizeEmailLinks(document);  // the paragraphs joined again are read as the others were
    return document;
}

Document withoutPictureStandIns(const ClipboardHtml& pasted) {
    return assemblePastedHtml(pasted, nullptr);
}

Document documentFromClipboardHtml(std::string_view html) {
    ClipboardHtml pasted = readClipboardHtml(html);
    if (pasted.pictures.empty()) {
        return std::move(pasted.document);
    }
    return withoutPictureStandIns(pasted);
}

}  // namespace kestrova::thought_editor
