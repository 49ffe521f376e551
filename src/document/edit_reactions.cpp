// The reactions every editor runs after a transaction: markdown block shortcuts typed at the
// start of a paragraph, a typed picture address becoming the picture, links typed with a
// scheme, and the sub-task indent repair. There is no
// dash conversion: "--" stays two hyphens.
#include <algorithm>
#include <cctype>

#include "core/text/utf.h"
#include "document/block_edit_requests.h"

namespace kestrova::thought_editor {

namespace {

// The one block a plain insert changed and the caret after it, when the transaction was that.
struct TypedSpace {
    BlockPtr block;
    std::size_t caret;
};

std::optional<TypedSpace> typedSpace(EditContext& c, const std::vector<ChangeEvent>& events) {
    std::string id;
    bool inserted = false;
    for (const auto& e : events) {
        if (e.type == ChangeType::SelectionChanged) {
            inserted = inserted || e.changeType == "insertContent";
        } else if (e.type != ChangeType::NodeChanged || (!id.empty() && id != e.nodeId)) {
            return std::nullopt;
        } else {
            id = e.nodeId;
        }
    }
    const auto& sel = c.selection();
    if (!inserted || id.empty() || !sel || !sel->isCollapsed() || sel->extent.nodeId != id) {
        return std::nullopt;
    }
    auto block = c.document().byId(id);
    const std::size_t caret = sel->extent.offset;
    if (!block || !block->isTextBlock() || caret == 0 || caret > block->text.length() ||
        block->text.text[caret - 1] != u' ') {
        return std::nullopt;
    }
    return TypedSpace{block, caret};
}

// "# " … "###### ", "- ", "* ", "1. ", "> ", "[ ] ", "[x] " and "--- " typed at the start of a
// plain paragraph turn it into that block.
void markdownShortcut(EditContext& c, const std::vector<ChangeEvent>& events) {
    auto typed = typedSpace(c, events);
    if (!typed) {
        return;
    }
    const Block& b = *typed->block;
    const std::string prefix = text::fromUtf16(b.text.text.substr(0, typed->caret - 1));
    const AttributedText rest = b.text.slice(typed->caret, b.text.length());
    const bool box = prefix == "[]" || prefix == "[ ]" || prefix == "[x]" || prefix == "[X]";
    if (box && b.kind == BlockKind::ListItem && !b.ordered) {
        // "- [ ] " typed key by key: the bullet became a list item first.
        c.replaceNode(makeTask(rest, prefix.size() == 3 && prefix[1] != ' ', b.indent, b.id));
        c.setSelection(DocumentSelection::collapsed({b.id, 0}), "insertContent");
        return;
    }
    if (b.kind != BlockKind::Paragraph || b.blockType() != "paragraph") {
        return;
    }
    BlockPtr next;
    if (!prefix.empty() && prefix.size() <= 6 &&
        prefix.find_first_not_of('#') == std::string::npos) {
        auto p = std::make_shared<Block>(b);
        p->metadata["blockType"] = "header" + std::to_string(prefix.size());
        p->text = rest;
        next = p;
    } else if (prefix == "-" || prefix == "*") {
        next = makeListItem(rest, false, b.indent, b.id);
    } else if (prefix.size() >= 2 && prefix.back() == '.' &&
               std::all_of(prefix.begin(), prefix.end() - 1,
                           [](unsigned char ch) { return std::isdigit(ch); })) {
        next = makeListItem(rest, true, b.indent, b.id);
    } else if (prefix == ">") {
        auto p = std::make_shared<Block>(b);
        p->metadata["blockType"] = "blockquote";
        p->text = rest;
        next = p;
    } else if (box) {
        next = makeTask(rest, prefix.size() == 3 && prefix[1] != ' ', b.indent, b.id);
    } else if (prefix == "---" && rest.empty()) {
        auto rule = std::make_shared<Block>();
        rule->id = newNodeId();
        rule->kind = BlockKind::HorizontalRule;
        rule->metadata["blockType"] = "horizontalRule";
        const auto i = *c.document().indexOf(b.id);
        c.replaceNode(withText(b, AttributedText()));
        c.insertNode(i, rule);
        c.setSelection(DocumentSelection::collapsed({b.id, 0}), "insertContent");
        return;
    }
    if (next) {
        c.replaceNode(next);
        c.setSelection(DocumentSelection::collapsed({b.id, 0}), "insertContent");
    }
}

// A plain paragraph holding nothing but a web address of a picture, finished by a space,
// becomes that picture. Judged by the address alone: typing never fetches anything.
void imageAddress(EditContext& c, const std::vector<ChangeEvent>& events) {
    auto typed = typedSpace(c, events);
    if (!typed || typed->block->kind != BlockKind::Paragraph ||
        typed->block->blockType() != "paragraph" || typed->caret != typed->block->text.length() ||
        !typed->block->text.placeholders.empty()) {
        return;
    }
    const std::string url = text::fromUtf16(typed->block->text.text.substr(0, typed->caret - 1));
    if (!(url.starts_with("https://") || url.starts_with("http://")) ||
        url.find_first_of(" \t\n") != std::string::npos) {
        return;
    }
    std::string path = url.substr(0, url.find_first_of("?#"));
    std::transform(path.begin(), path.end(), path.begin(),
                   [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
    static constexpr std::string_view kExtensions[] = {".png", ".jpg", ".jpeg", ".gif", ".webp"};
    if (std::none_of(std::begin(kExtensions), std::end(kExtensions),
                     [&](std::string_view e) { return path.ends_with(e); })) {
        return;
    }
    auto picture = std::make_shared<Block>();
    picture->id = newNodeId();
    picture->kind = BlockKind::Image;
    picture->url = url;
    const auto i = *c.document().indexOf(typed->block->id);
    c.replaceNode(withText(*typed->block, AttributedText()));
    c.insertNode(i, picture);
    c.setSelection(DocumentSelection::collapsed({typed->block->id, 0}), "insertContent");
}

bool isWordChar(char16_t ch) {
    return ch != u' ' && ch != u'\n' && ch != u'\t' && ch != u'\u00A0' && ch != kPlaceholderChar;
}

// A word typed before a space becomes a link only when it names its scheme ("https://...",
// "mailto:..."); bare domain names stay text, and text already linked keeps its address.
void linkifyTypedWord(EditContext& c, const std::vector<ChangeEvent>& events) {
    auto typed = typedSpace(c, events);
    if (!typed || typed->block->isCodeBlock()) {
        return;
    }
    const AttributedText& t = typed->block->text;
    const std::size_t end = typed->caret - 1;
    std::size_t start = end;
    while (start > 0 && isWordChar(t.text[start - 1])) {
        --start;
    }
    if (start == end) {
        return;
    }
    for (std::size_t i = start; i < end; ++i) {
        for (const auto& a : t.attributionsAt(i)) {
            if (a.kind == Attribution::Kind::Link || a.kind == Attribution::Kind::Code) {
                return;
            }
        }
    }
    std::string word = text::fromUtf16(t.text.substr(start, end - start));
    while (!word.empty() && std::string_view(".,;:!?)'\"").find(word.back()) != std::string::npos) {
        word.pop_back();
    }
    const auto colon = word.find(':');
    if (colon == std::string::npos || colon == 0 ||
        !std::isalpha(static_cast<unsigned char>(word[0]))) {
        return;
    }
    const std::string scheme = word.substr(0, colon);
    const bool schemeOk = std::all_of(scheme.begin(), scheme.end(), [](unsigned char ch) {
        return std::isalnum(ch) || ch == '+' || ch == '-' || ch == '.';
    });
    const bool mail = scheme == "mailto" && word.size() > colon + 1;
    const bool hier = word.compare(colon, 3, "://") == 0 && word.size() > colon + 3;
    if (!schemeOk || (!mail && !hier)) {
        return;
    }
    AttributedText linked = t;
    linked.addAttribution(Attribution::link(word), start, start + text::utf16Length(word));
    c.replaceNode(withText(*typed->block, std::move(linked)));
}

// After a removal, the tasks that follow may stand deeper than one level under the task above
// them; they are brought back to that depth.
void repairSubtaskIndent(EditContext& c, const std::vector<ChangeEvent>& events) {
    // A long run of inserts holds no removal: its events are passed over unread.
    const auto everyRun = [](const InsertedRun&) { return true; };
    forEachEventOutsideRuns(events, c.insertedRuns(), everyRun, [&](const ChangeEvent& e) {
        if (e.type != ChangeType::NodeRemoved) {
            return true;
        }
        Document& doc = c.document();
        for (std::size_t j = e.index; j < doc.size() && doc.at(j)->kind == BlockKind::Task; ++j) {
            const bool underTask = j > 0 && doc.at(j - 1)->kind == BlockKind::Task;
            const int allowed = underTask ? doc.at(j - 1)->indent + 1 : 0;
            const auto& task = doc.at(j);
            if (task->indent <= allowed) {
                break;
            }
            auto copy = std::make_shared<Block>(*task);
            copy->indent = allowed;
            c.replaceNode(copy);
        }
        return true;
    });
}

}  // namespace

std::vector<EditReaction> defaultEditReactions() {
    return {markdownShortcut, imageAddress, linkifyTypedWord, repairSubtaskIndent};
}

}  // namespace kestrova::thought_editor
