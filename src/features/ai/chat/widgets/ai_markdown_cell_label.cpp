/*
 * Renders one markdown table cell as a single Pango markup string in a label. `make()` first
 * decides whether a label can show the cell, then hands the constructor the same kind of styled
 * runs that the text view inserts. The constructor nests a span per styled run inside a base span
 * and records each link run in `linkRuns_`. A link's address in the markup is its index in that
 * list, which `activateLink()` uses to find the target and call the matching port.
 */
#include "features/ai/chat/widgets/ai_markdown_cell_label.h"

#include <fmt/format.h>

#include <cmath>
#include <map>

#include "features/ai/chat/markdown/ai_markdown_blocks.h"
#include "features/markdown_field/logic/markdown_rules.h"
#include "utils/email_addresses.h"

namespace kestrova::ai {

namespace {

using Attributes = std::map<std::string, std::string>;

// Sets foreground and alpha together, so a later colour replaces an earlier one completely and
// never inherits its opacity. An alpha byte of 102 gives 40%, and 0 gives 1%.
void colourInto(Attributes& attrs, design::Argb c) {
    attrs["foreground"] = fmt::format("#{:06x}", c & 0xFFFFFF);
    attrs["alpha"] =
        fmt::format("{}%", std::max(1, static_cast<int>(std::lround(((c >> 24) & 0xFF) / 2.55))));
}

// The same looks as the text view's tags, as span attributes; a later tag wins, as a tag made
// later does in the text view.
std::string spanOf(const std::vector<Glib::ustring>& tags, const AiRichTextStyle& style) {
    const auto& s = style.styler;
    // A map keeps one value per attribute: for "base", "bold", "link" the weight stays bold and
    // the underline is added, but the colour ends as the link's. "base" has no branch, because the
    // constructor's outer span carries that look.
    Attributes attrs;
    for (const auto& tag : tags) {
        if (tag == "bold") {
            attrs["weight"] = "bold";
            colourInto(attrs, s.bold);
        } else if (tag == "italic") {
            attrs["style"] = "italic";
            colourInto(attrs, s.italic);
        } else if (tag == "strike") {
            attrs["strikethrough"] = "true";
            colourInto(attrs, s.struckThrough);
        } else if (tag == "link") {
            attrs["underline"] = "single";
            colourInto(attrs, s.wikiLink);
        } else if (tag == "bullet") {
            colourInto(attrs, s.bullet);
        } else if (tag == "number") {
            colourInto(attrs, s.listNumber);
        } else if (tag == "list") {
            colourInto(attrs, s.listText);
        } else if (tag == "quote") {
            colourInto(attrs, s.quoteText);
        } else if (tag == "quote-bar") {
            colourInto(attrs, s.quoteBar);
        } else if (tag == "task") {
            colourInto(attrs, s.todoOpenBox);
        } else if (tag == "done") {
            attrs["strikethrough"] = "true";
            colourInto(attrs, s.todoDoneStrike);
        } else if (tag == "math") {
            attrs["font_family"] = "monospace";
            colourInto(attrs, s.inlineCodeText);
        } else if (tag.size() == 2 && tag[0] == 'h') {
            // "h3" gives level 3; `tagsOf` clamps levels to 1 to 6, so one digit is enough.
            const int level = tag[1] - '0';
            attrs["weight"] = "bold";
            // An absolute size worked out from the cell's own, not a scale on the outer span: 14
            // px with a heading factor of 1.5 would give 16128.
            attrs["size"] = std::to_string(
                static_cast<int>(style.size * 0.75 * home::headingSizeFactor(level) * PANGO_SCALE));
            colourInto(attrs, home::markdownHeadingColor(s.headingColors, style.colour,
                                                         s.firstAccent, s.secondAccent, level));
        }
    }
    std::string out;
    for (const auto& [name, value] : attrs) {
        // Each attribute brings its leading space, so the result fits straight after "<span"; it
        // is empty when no tag set anything. Values go in unescaped, which holds only while they
        // are made here from numbers and fixed words.
        out += " " + name + "='" + value + "'";
    }
    return out;
}

}  // namespace

// Null tells the caller to use a text view instead. Otherwise the label is managed, so the
// container it is placed in frees it.
AiMarkdownCellLabel* AiMarkdownCellLabel::make(const std::string& markdown,
                                               const AiCitationNumbers& numbers,
                                               const AiRichTextStyle& style,
                                               AiRichTextLinks links) {
    const auto pieces = splitAiInlineMath(markdown);
    // Text that splits into no piece at all is turned down here too, which also keeps `front()`
    // valid.
    if (pieces.size() != 1 || pieces.front().kind != AiInlinePiece::Kind::text) {
        return nullptr;
    }
    const auto runs = aiMarkdownRuns(markdown, numbers);
    // An address rules out a label only when there is a copy button to place beside it, since a
    // label cannot hold child widgets.
    if (links.emailCopyButton) {
        for (const auto& run : runs) {
            if (!utils::findEmailAddresses(run.text).empty()) {
                return nullptr;
            }
        }
    }
    return Gtk::manage(new AiMarkdownCellLabel(runs, style, std::move(links)));
}

AiMarkdownCellLabel::AiMarkdownCellLabel(const std::vector<AiRichRun>& runs,
                                         const AiRichTextStyle& style, AiRichTextLinks links)
    : ports_(std::move(links)) {
    set_name("ai-markdown-cell");
    set_xalign(0);
    set_yalign(0);
    set_line_wrap(true);
    // Breaks between words where possible, and inside a word only when it is too long for the
    // line.
    set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
    set_selectable(true);
    Attributes base;
    base["size"] = std::to_string(static_cast<int>(style.size * 0.75 * PANGO_SCALE));
    base["line_height"] = fmt::format("{}", style.lineHeight);
    colourInto(base, style.colour);
    if (style.bold) {
        base["weight"] = "bold";
    }
    std::string markup = "<span";
    for (const auto& [name, value] : base) {
        markup += " " + name + "='" + value + "'";
    }
    markup += ">";
    for (const auto& run : runs) {
        // Escaped before any tag is wrapped around it, so characters of the reply cannot act as
        // markup.
        std::string text = Glib::Markup::escape_text(run.text).raw();
        const std::string attrs = spanOf(run.tags, style);
        if (!attrs.empty()) {
            text = "<span" + attrs + ">" + text + "</span>";
        }
        if (run.link) {
            // The address is the link's index: the label reports it, we act on it.
            text = fmt::format("<a href='{}'>{}</a>", linkRuns_.size(), text);
            // Added only after the address was written from the list's size: the first link gets 0
            // and sits at index 0. The other way round, every address would point one too far.
            linkRuns_.push_back(run);
        }
        markup += text;
    }
    markup += "</span>";
    set_markup(markup);
    signal_activate_link().connect(
        [this](const Glib::ustring& uri) {
            // `stoul` throws on an address that is not a number; the exception must not leave a
            // GTK signal handler, so such a link does nothing.
            try {
                activateLink(std::stoul(uri.raw()));
            } catch (const std::exception&) {
            }
            return true;  // never the desktop's handler
        },
        false);
}

// False means only that no link has this index. A link whose port is unset still gives true,
// though nothing is called.
bool AiMarkdownCellLabel::activateLink(std::size_t index) {
    if (index >= linkRuns_.size()) {
        return false;
    }
    const auto& run = linkRuns_[index];
    if (run.wiki && ports_.wikiLink) {
        ports_.wikiLink(run.target);
    } else if (!run.wiki && ports_.address) {
        ports_.address(run.target);
    }
    return true;
}

}  // namespace kestrova::ai
