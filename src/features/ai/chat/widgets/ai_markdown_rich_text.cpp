#include "features/ai/chat/widgets/ai_markdown_rich_text.h"

#include <glibmm/main.h>
#include <gtkmm/scrolledwindow.h>

#include <algorithm>
#include <cmath>

#include "design/widgets/tex_layout.h"
#include "features/ai/chat/markdown/ai_markdown_blocks.h"
#include "features/markdown_field/logic/markdown_rules.h"
#include "features/markdown_field/logic/markdown_spans.h"
#include "utils/email_addresses.h"

namespace kestrova::ai {

namespace {

Gdk::RGBA richRgba(design::Argb c) {
    Gdk::RGBA out;
    out.set_rgba(((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0,
                 ((c >> 24) & 0xFF) / 255.0);
    return out;
}

// Pango lines are about 1.2 of the size high; the rest of the wanted height goes between lines.
int lineGap(const AiRichTextStyle& style) {
    return std::max(0, static_cast<int>(std::lround((style.lineHeight - 1.2) * style.size)));
}

void makeTags(const Glib::RefPtr<Gtk::TextTagTable>& table, const AiRichTextStyle& style) {
    if (table->lookup("base")) {
        return;  // shared, and already filled
    }
    auto tag = [&](const Glib::ustring& name) {
        auto t = Gtk::TextTag::create(name);
        table->add(t);
        return t;
    };
    const auto& s = style.styler;
    auto base = tag("base");
    base->property_size_points() = style.size * 0.75;  // pixels at 96 dpi
    base->property_foreground_rgba() = richRgba(style.colour);
    base->property_pixels_inside_wrap() = lineGap(style);
    base->property_pixels_below_lines() = lineGap(style);
    if (style.bold) {
        base->property_weight() = Pango::WEIGHT_BOLD;
    }
    auto bold = tag("bold");
    bold->property_weight() = Pango::WEIGHT_BOLD;
    bold->property_foreground_rgba() = richRgba(s.bold);
    auto italic = tag("italic");
    italic->property_style() = Pango::STYLE_ITALIC;
    italic->property_foreground_rgba() = richRgba(s.italic);
    auto strike = tag("strike");
    strike->property_strikethrough() = true;
    strike->property_foreground_rgba() = richRgba(s.struckThrough);
    auto link = tag("link");
    link->property_foreground_rgba() = richRgba(s.wikiLink);
    link->property_underline() = Pango::UNDERLINE_SINGLE;
    tag("bullet")->property_foreground_rgba() = richRgba(s.bullet);
    tag("number")->property_foreground_rgba() = richRgba(s.listNumber);
    tag("list")->property_foreground_rgba() = richRgba(s.listText);
    tag("quote")->property_foreground_rgba() = richRgba(s.quoteText);
    tag("quote-bar")->property_foreground_rgba() = richRgba(s.quoteBar);
    tag("task")->property_foreground_rgba() = richRgba(s.todoOpenBox);
    auto done = tag("done");
    done->property_foreground_rgba() = richRgba(s.todoDoneStrike);
    done->property_strikethrough() = true;
    auto math = tag("math");
    math->property_family() = "monospace";
    math->property_foreground_rgba() = richRgba(s.inlineCodeText);
    math->property_background_rgba() = richRgba(s.inlineCodeBackground);
    tag("rule")->property_foreground_rgba() = richRgba(design::withOpacity(s.syntaxMarker, 0.5));
    for (int level = 1; level <= 6; ++level) {
        auto h = tag("h" + std::to_string(level));
        h->property_scale() = home::headingSizeFactor(level);
        h->property_weight() = Pango::WEIGHT_BOLD;
        h->property_foreground_rgba() = richRgba(home::markdownHeadingColor(
            s.headingColors, style.colour, s.firstAccent, s.secondAccent, level));
    }
}

std::vector<Glib::ustring> tagsOf(const home::MdSegment& s) {
    std::vector<Glib::ustring> tags{"base"};
    switch (s.style.role) {
        case home::MdRole::heading:
            tags.emplace_back("h" + std::to_string(std::clamp(s.style.headingLevel, 1, 6)));
            break;
        case home::MdRole::bullet:
            tags.emplace_back("bullet");
            break;
        case home::MdRole::number:
            tags.emplace_back("number");
            break;
        case home::MdRole::listText:
            tags.emplace_back("list");
            break;
        case home::MdRole::quoteText:
            tags.emplace_back("quote");
            break;
        case home::MdRole::openTask:
            break;
        case home::MdRole::doneTask:
            tags.emplace_back("done");
            break;
        case home::MdRole::math:
            tags.emplace_back("math");
            break;
        case home::MdRole::wikiLink:
        case home::MdRole::linkChip:
        case home::MdRole::rawLinkLabel:
            tags.emplace_back("link");
            break;
        default:
            break;
    }
    if (s.style.bold || s.style.role == home::MdRole::bold) {
        tags.emplace_back("bold");
    }
    if (s.style.italic || s.style.role == home::MdRole::italic) {
        tags.emplace_back("italic");
    }
    if (s.style.strikethrough || s.style.role == home::MdRole::strikethrough) {
        tags.emplace_back("strike");
    }
    return tags;
}

int charOffset(const std::string& text, std::size_t byte) {
    return static_cast<int>(g_utf8_pointer_to_offset(text.data(), text.data() + byte));
}

}  // namespace

AiMarkdownRichText::AiMarkdownRichText(const std::string& markdown,
                                       const AiCitationNumbers& numbers,
                                       const AiRichTextStyle& style, AiRichTextLinks links)
    : style_(style), linkPorts_(std::move(links)) {
    setUp();
    appendMarkdown(markdown, numbers);
    addEmailButtons(0);
}

AiMarkdownRichText::AiMarkdownRichText(const std::vector<std::string>& paragraphs,
                                       const AiCitationNumbers& numbers,
                                       const AiRichTextStyle& style, AiRichTextLinks links, int gap)
    : style_(style), linkPorts_(std::move(links)) {
    setUp();
    auto buffer = get_buffer();
    const Glib::ustring endName = "paragraph-end-" + std::to_string(gap);
    paragraphEnd_ = buffer->get_tag_table()->lookup(endName);
    if (!paragraphEnd_) {
        paragraphEnd_ = Gtk::TextTag::create(endName);
        paragraphEnd_->property_pixels_below_lines() = gap;
        buffer->get_tag_table()->add(paragraphEnd_);
    }
    appendParagraphs(paragraphs, numbers);
}

namespace {

// What one main-loop turn lands of a long reply: about this many bytes, a formula counting as
// many as its layout and image cost. A 29 KB reply of 40 formulas given whole held one turn for
// 111-123 ms; in slices of this size no turn takes more than a few milliseconds of it. Counted
// in bytes, not time: the same reply lands in the same slices on every machine.
constexpr std::size_t kSliceCost = 4000;
constexpr std::size_t kFormulaCost = 500;

std::size_t landingCost(const std::string& paragraph) {
    std::size_t cost = paragraph.size();
    for (std::size_t at = paragraph.find('$'); at != std::string::npos;
         at = paragraph.find('$', at + 1)) {
        cost += kFormulaCost / 2;  // two dollar signs (or four) per formula
    }
    return cost;
}

}  // namespace

void AiMarkdownRichText::appendParagraphs(const std::vector<std::string>& paragraphs,
                                          const AiCitationNumbers& numbers) {
    waiting_.insert(waiting_.end(), paragraphs.begin(), paragraphs.end());
    waitingNumbers_ = numbers;
    // The first slice now, so what is short is shown at once; the rest in later turns.
    if (landSlice() && !landing_.connected()) {
        landing_ =
            Glib::signal_idle().connect(sigc::mem_fun(*this, &AiMarkdownRichText::landSlice));
    }
}

bool AiMarkdownRichText::landSlice() {
    auto buffer = get_buffer();
    // The copy buttons of the slice's own paragraphs (an address lies within one).
    const int sliceStart = buffer->end().get_offset();
    std::size_t spent = 0;
    while (!waiting_.empty()) {
        const std::size_t cost = landingCost(waiting_.front());
        if (spent > 0 && spent + cost > kSliceCost) {
            addEmailButtons(sliceStart);
            return true;  // the rest in the next turn
        }
        spent += cost;
        const std::string paragraph = std::move(waiting_.front());
        waiting_.pop_front();
        if (!paragraphStarts_.empty()) {
            // Paragraph spacing is read from a line's first character: mark the last line of
            // the paragraph before.
            auto lineStart = buffer->end();
            lineStart.set_line_offset(0);
            buffer->apply_tag(paragraphEnd_, lineStart, buffer->end());
            insert("\n", {"base"});
        }
        paragraphStarts_.push_back(buffer->end().get_offset());
        appendMarkdown(paragraph, waitingNumbers_);
    }
    addEmailButtons(sliceStart);
    return false;
}

void AiMarkdownRichText::replaceParagraphsFrom(std::size_t index,
                                               const std::vector<std::string>& paragraphs,
                                               const AiCitationNumbers& numbers) {
    // Paragraphs still waiting count as shown ones: those from `index` on go unlanded.
    if (index >= paragraphStarts_.size()) {
        waiting_.resize(std::min(waiting_.size(), index - paragraphStarts_.size()));
    } else {
        waiting_.clear();
        auto buffer = get_buffer();
        // From the separator before the paragraph (or the very start): what follows is redone.
        const int cut = index == 0 ? 0 : paragraphStarts_[index] - 1;
        buffer->erase(buffer->get_iter_at_offset(cut), buffer->end());
        paragraphStarts_.resize(index);
        std::erase_if(links_, [cut](const Link& l) { return l.start >= cut; });
        const auto after = [cut](int at) { return at >= cut; };
        std::erase_if(formulaAt_, after);
        std::erase_if(rawFormulaAt_, after);
        std::erase_if(emailButtonAt_, after);
    }
    appendParagraphs(paragraphs, numbers);
}

// A text view lays its text out anew while it is allocated (at a new width; or the first time,
// after it was measured at its built-in 200 px before it was on screen, as in a drawer opened onto
// an open chat) and asks for its new height from inside that allocation, where the request is
// lost, and so are the ones after it: the column keeps the old height (a gap under the text, or
// the text cut off) until the window is resized. Once an allocation is over, the view measures
// itself and, when it wants another height than it got, asks again with a layout run for it;
// once for each height it wants, since a grid row may give a cell more on purpose.
void AiMarkdownRichText::on_size_allocate(Gtk::Allocation& allocation) {
    Gtk::TextView::on_size_allocate(allocation);
    if (!remeasure_.connected()) {
        remeasure_ = Glib::signal_idle().connect(
            sigc::mem_fun(*this, &AiMarkdownRichText::remeasure), Glib::PRIORITY_HIGH_IDLE);
    }
}

bool AiMarkdownRichText::remeasure() {
    int minimum = 0;
    int natural = 0;
    get_preferred_height(minimum, natural);
    if (natural != get_allocated_height() && natural != askedFor_) {
        askedFor_ = natural;
        queue_resize();
        queue_allocate();
    }
    return false;
}

void AiMarkdownRichText::get_preferred_width_vfunc(int& minimum, int& natural) const {
    Gtk::TextView::get_preferred_width_vfunc(minimum, natural);
    // About three characters: narrower still, a word would break at every letter.
    constexpr int kNarrowestText = 40;
    minimum = std::min(minimum, get_left_margin() + get_right_margin() + kNarrowestText);
}

void AiMarkdownRichText::setUp() {
    set_name("ai-markdown-text");
    set_editable(false);
    set_cursor_visible(false);
    set_wrap_mode(Gtk::WRAP_WORD_CHAR);
    set_accepts_tab(false);
    get_style_context()->add_class("ai-markdown-text");
    if (style_.tags) {
        set_buffer(Gtk::TextBuffer::create(style_.tags));
    }
    makeTags(get_buffer()->get_tag_table(), style_);
    // A hand over links, the text cursor elsewhere.
    add_events(Gdk::POINTER_MOTION_MASK);
    signal_motion_notify_event().connect(
        [this](GdkEventMotion* event) {
            int bx = 0;
            int by = 0;
            window_to_buffer_coords(Gtk::TEXT_WINDOW_WIDGET, static_cast<int>(event->x),
                                    static_cast<int>(event->y), bx, by);
            Gtk::TextIter at;
            get_iter_at_location(at, bx, by);
            const bool onLink = linkAt(at.get_offset()) != nullptr;
            if (onLink != overLink_) {
                overLink_ = onLink;
                if (auto window = get_window(Gtk::TEXT_WINDOW_TEXT)) {
                    window->set_cursor(
                        Gdk::Cursor::create(get_display(), onLink ? "pointer" : "text"));
                }
            }
            return false;
        },
        false);
    signal_button_release_event().connect(
        [this](GdkEventButton* event) {
            if (event->button != 1 || get_buffer()->get_has_selection()) {
                return false;  // a drag selected text: no tap
            }
            int bx = 0;
            int by = 0;
            window_to_buffer_coords(Gtk::TEXT_WINDOW_WIDGET, static_cast<int>(event->x),
                                    static_cast<int>(event->y), bx, by);
            Gtk::TextIter at;
            get_iter_at_location(at, bx, by);
            return activateAt(at.get_offset());
        },
        false);
}

void AiMarkdownRichText::appendMarkdown(const std::string& markdown,
                                        const AiCitationNumbers& numbers) {
    for (const auto& piece : splitAiInlineMath(markdown)) {
        if (piece.kind == AiInlinePiece::Kind::math) {
            appendFormula(piece.text, piece.display);
        } else {
            appendText(piece.text, numbers);
        }
    }
}

void AiMarkdownRichText::insert(const std::string& text, const std::vector<Glib::ustring>& tags) {
    if (text.empty()) {
        return;
    }
    auto buffer = get_buffer();
    buffer->insert_with_tags_by_name(buffer->end(), text, tags);
}

std::vector<AiRichRun> aiMarkdownRuns(const std::string& markdown,
                                      const AiCitationNumbers& numbers) {
    const std::string labelled = labelAiCitations(markdown, numbers);
    const auto segments = home::buildMarkdownSpans(labelled, {}, /*hideSyntax=*/true);
    std::vector<AiRichRun> runs;
    const auto add = [&](std::string text, std::vector<Glib::ustring> tags) {
        if (!text.empty()) {
            runs.push_back({std::move(text), std::move(tags), false, false, {}});
        }
    };
    const auto linked = [&](const std::string& shown, const home::MdSegment& s, bool wiki,
                            const std::string& target) {
        // A wiki link's label arrives one character at a time: extend the last run.
        if (!runs.empty() && runs.back().link && runs.back().wiki == wiki &&
            runs.back().target == target) {
            runs.back().text += shown;
            return;
        }
        auto tags = tagsOf(s);
        tags.emplace_back("link");
        runs.push_back({shown, std::move(tags), true, wiki, target});
    };
    for (const auto& s : segments) {
        using home::MdPlaceholder;
        switch (s.kind) {
            case MdPlaceholder::none:
                if (s.style.role != home::MdRole::hiddenMarker &&
                    s.style.role != home::MdRole::syntax) {
                    add(s.text, tagsOf(s));
                }
                break;
            case MdPlaceholder::bulletGhost:
                add(" ", {"base"});
                break;
            case MdPlaceholder::indentGuide:
                add(std::string(static_cast<std::size_t>(std::max(1, s.widthInSpaces)), ' '),
                    {"base"});
                break;
            case MdPlaceholder::todoGlyph:
                add(s.checked ? "☑" : "☐", {"base", s.checked ? "done" : "task"});
                break;
            case MdPlaceholder::quoteBar:
                add("▎ ", {"base", "quote-bar"});
                break;
            case MdPlaceholder::rulePrimary:
                add("────────────────", {"base", "rule"});
                break;
            case MdPlaceholder::wikiLinkChar:
                linked(s.text, s, true, s.target);
                break;
            case MdPlaceholder::linkChip:
                linked(s.linkLabel, s, false, s.linkAddress);
                break;
            default:
                break;  // ghosts stand for markup that is never shown here
        }
    }
    return runs;
}

void AiMarkdownRichText::appendText(const std::string& markdown, const AiCitationNumbers& numbers) {
    auto buffer = get_buffer();
    for (auto& run : aiMarkdownRuns(markdown, numbers)) {
        const int start = buffer->end().get_offset();
        insert(run.text, run.tags);
        if (run.link) {
            links_.push_back({start, buffer->end().get_offset(), run.wiki, run.target});
        }
    }
}

namespace {

// Longer sources are not laid out: a reply's prose caught between two dollar signs read as one
// formula of many kilobytes and held the main loop in its layout for minutes.
constexpr std::size_t kMaxFormulaSource = 600;
// An image cannot wrap and widens the text view to its own width: a formula wider than the
// column (at least this wide while the view has no width yet) shows its source, which wraps.
constexpr int kMinFormulaWidthLimit = 320;

}  // namespace

void AiMarkdownRichText::appendFormula(const std::string& tex, bool display) {
    auto buffer = get_buffer();
    if (tex.size() > kMaxFormulaSource) {
        rawFormulaAt_.push_back(buffer->end().get_offset());
        insert(tex, {"base"});
        return;
    }
    design::TexStyle texStyle;
    texStyle.fontSize = style_.size;
    texStyle.display = display;
    const auto layout =
        design::TexLayout::make(tex, texStyle, get_pango_context(), style_.texGlyphs);
    if (!layout) {
        // Outside the subset: the source as plain text.
        rawFormulaAt_.push_back(buffer->end().get_offset());
        insert(tex, {"base"});
        return;
    }
    const int limit = std::max(kMinFormulaWidthLimit,
                               get_allocated_width() - get_left_margin() - get_right_margin() - 8);
    if (layout->width() > limit) {
        rawFormulaAt_.push_back(buffer->end().get_offset());
        insert(tex, {"base", "math"});
        return;
    }
    constexpr int kPad = 2;
    formulaAt_.push_back(buffer->end().get_offset());
    buffer->insert_pixbuf(buffer->end(), layout->toPixbuf(richRgba(style_.colour), kPad));
    // An image stands on the line's baseline; lowering it by its depth puts the formula's own
    // baseline there, so its middle meets the middle of the text around it.
    const int depth = static_cast<int>(std::ceil(layout->descent())) + kPad;
    if (depth > 0) {
        const Glib::ustring name = "rise-" + std::to_string(depth);
        auto rise = buffer->get_tag_table()->lookup(name);
        if (!rise) {
            rise = Gtk::TextTag::create(name);
            rise->property_rise() = -depth * PANGO_SCALE;
            buffer->get_tag_table()->add(rise);
        }
        auto at = buffer->end();
        at.backward_char();
        buffer->apply_tag(rise, at, buffer->end());
    }
}

void AiMarkdownRichText::addEmailButtons(int fromOffset) {
    if (!linkPorts_.emailCopyButton) {
        return;
    }
    auto buffer = get_buffer();
    const auto from = buffer->get_iter_at_offset(fromOffset);
    const std::string all = buffer->get_text(from, buffer->end(), true);
    const auto found = utils::findEmailAddresses(all);
    // From the end, so the offsets of the addresses before stay put.
    for (auto it = found.rbegin(); it != found.rend(); ++it) {
        Gtk::Widget* button = linkPorts_.emailCopyButton(it->address);
        if (button == nullptr) {
            continue;
        }
        const int at = fromOffset + charOffset(all, it->end);
        auto anchor = buffer->create_child_anchor(buffer->get_iter_at_offset(at));
        add_child_at_anchor(*button, anchor);
        button->show();
        // The button takes one position: what follows it moves on by one.
        for (auto& link : links_) {
            if (link.start >= at) {
                ++link.start;
                ++link.end;
            }
        }
        for (auto* offsets : {&formulaAt_, &rawFormulaAt_, &emailButtonAt_, &paragraphStarts_}) {
            for (int& o : *offsets) {
                o += o >= at ? 1 : 0;
            }
        }
        emailButtonAt_.push_back(at);
    }
}

std::string AiMarkdownRichText::shownText() const {
    auto buffer = const_cast<AiMarkdownRichText*>(this)->get_buffer();
    return buffer->get_text(buffer->begin(), buffer->end(), true);
}

const AiMarkdownRichText::Link* AiMarkdownRichText::linkAt(int offset) const {
    for (const auto& link : links_) {
        if (offset >= link.start && offset < link.end) {
            return &link;
        }
    }
    return nullptr;
}

bool AiMarkdownRichText::activateAt(int offset) {
    const Link* link = linkAt(offset);
    if (link == nullptr) {
        return false;
    }
    if (link->wiki && linkPorts_.wikiLink) {
        linkPorts_.wikiLink(link->target);
    } else if (!link->wiki && linkPorts_.address) {
        linkPorts_.address(link->target);
    }
    return true;
}

}  // namespace kestrova::ai
