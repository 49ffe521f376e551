#include "features/markdown_field/widgets/markdown_text_field.h"

#include <glibmm/main.h>

#include "core/text/utf.h"
#include "design/widgets/theme_runtime.h"
#include "features/markdown_field/logic/link_chip_rules.h"

namespace kestrova::home {

namespace {

const char* kTagNames[] = {"md-syntax", "md-hidden", "md-bold",  "md-italic", "md-strike",
                           "md-link",   "md-h1",     "md-h2",    "md-h3",     "md-h4",
                           "md-task",   "md-done",   "md-quote", "md-math"};

void makeTags(const Glib::RefPtr<Gtk::TextBuffer>& buffer) {
    auto table = buffer->get_tag_table();
    auto tag = [&](const char* name) {
        auto t = Gtk::TextTag::create(name);
        table->add(t);
        return t;
    };
    tag("md-syntax");
    // Out of sight but still there: a hundredth of the size, fully transparent.
    auto hidden = tag("md-hidden");
    hidden->property_scale() = 0.01;
    hidden->property_foreground_rgba() = Gdk::RGBA("rgba(0,0,0,0)");
    tag("md-bold")->property_weight() = Pango::WEIGHT_BOLD;
    tag("md-italic")->property_style() = Pango::STYLE_ITALIC;
    tag("md-strike")->property_strikethrough() = true;
    tag("md-link")->property_underline() = Pango::UNDERLINE_SINGLE;
    const double scales[] = {1.6, 1.4, 1.25, 1.1};
    for (int level = 1; level <= 4; ++level) {
        auto h = tag(("md-h" + std::to_string(level)).c_str());
        h->property_scale() = scales[level - 1];
        h->property_weight() = Pango::WEIGHT_BOLD;
    }
    tag("md-task");
    tag("md-done")->property_strikethrough() = true;
    tag("md-quote")->property_style() = Pango::STYLE_ITALIC;
    tag("md-math")->property_family() = "monospace";
}

Gdk::RGBA rgba(design::Argb c) {
    Gdk::RGBA out;
    out.set_rgba(((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0,
                 ((c >> 24) & 0xFF) / 255.0);
    return out;
}

design::MarkdownTextStyler themeStyler() {
    const auto& theme = design::ThemeRuntime::instance().drawn();
    return design::MarkdownTextStyler::fromContext(theme.scheme, &theme.markdown);
}

std::vector<const char*> tagsFor(const MdSegment& s) {
    std::vector<const char*> tags;
    switch (s.kind) {
        case MdPlaceholder::zeroGhost:
        case MdPlaceholder::collapsedGhost:
        case MdPlaceholder::todoGhost:
            tags.push_back("md-hidden");
            return tags;
        case MdPlaceholder::todoGlyph:
            tags.push_back(s.checked ? "md-done" : "md-task");
            return tags;
        // A collapsed link shows its label as the link.
        case MdPlaceholder::linkChip:
        case MdPlaceholder::linkGhost:
        case MdPlaceholder::wikiLinkChar:
            tags.push_back("md-link");
            return tags;
        default:
            break;
    }
    switch (s.style.role) {
        case MdRole::syntax:
            tags.push_back("md-syntax");
            break;
        case MdRole::hiddenMarker:
            tags.push_back("md-hidden");
            break;
        case MdRole::wikiLink:
        case MdRole::rawLinkLabel:
        case MdRole::linkChip:
            tags.push_back("md-link");
            break;
        case MdRole::heading:
            tags.push_back(s.style.headingLevel <= 1   ? "md-h1"
                           : s.style.headingLevel == 2 ? "md-h2"
                           : s.style.headingLevel == 3 ? "md-h3"
                                                       : "md-h4");
            break;
        case MdRole::doneTask:
            tags.push_back("md-done");
            break;
        case MdRole::quoteText:
            tags.push_back("md-quote");
            break;
        case MdRole::math:
            tags.push_back("md-math");
            break;
        default:
            break;
    }
    if (s.style.bold || s.style.role == MdRole::bold)
        tags.push_back("md-bold");
    if (s.style.italic || s.style.role == MdRole::italic)
        tags.push_back("md-italic");
    if (s.style.strikethrough || s.style.role == MdRole::strikethrough)
        tags.push_back("md-strike");
    return tags;
}

}  // namespace

MarkdownTextField::MarkdownTextField(MarkdownTextFieldPorts ports, bool hideSyntax)
    : ports_(std::move(ports)), styler_(themeStyler()), hideSyntax_(hideSyntax) {
    set_name("markdown-text-field");
    set_wrap_mode(Gtk::WRAP_WORD_CHAR);
    makeTags(get_buffer());
    applyStyler();
    themeChanged_ = design::ThemeRuntime::instance().signalChanged().connect([this] {
        if (!ownStyler_) {
            styler_ = themeStyler();
            applyStyler();
        }
    });
    get_buffer()->signal_changed().connect([this] { restyle(); });
    // The caret reveals the markers around it: restyle when it moves.
    get_buffer()->signal_mark_set().connect(
        [this](const Gtk::TextIter&, const Glib::RefPtr<Gtk::TextMark>& mark) {
            if (mark == get_buffer()->get_insert())
                restyle();
        });
    signal_button_release_event().connect(
        [this](GdkEventButton* event) {
            if (event->button != 1)
                return false;
            int bx = 0;
            int by = 0;
            window_to_buffer_coords(Gtk::TEXT_WINDOW_WIDGET, static_cast<int>(event->x),
                                    static_cast<int>(event->y), bx, by);
            Gtk::TextIter at;
            get_iter_at_location(at, bx, by);
            const std::string all = text();
            const auto bytes = get_buffer()->get_text(get_buffer()->begin(), at).bytes();
            return activateAt(text::utf8ToUtf16Offset(all, bytes));
        },
        false);
}

MarkdownTextField::~MarkdownTextField() {
    themeChanged_.disconnect();
    emailCopy_.reset();  // its buttons are children of this view
}

void MarkdownTextField::showEmailCopyButtons() {
    if (!emailCopy_) {
        emailCopy_ = std::make_unique<EmailCopyOverlay>(*this);
        emailCopy_->schedule();
    }
}

void MarkdownTextField::setStyler(const design::MarkdownTextStyler& styler) {
    styler_ = styler;
    ownStyler_ = true;
    applyStyler();
}

void MarkdownTextField::applyStyler() {
    auto table = get_buffer()->get_tag_table();
    const auto colour = [&](const char* name, design::Argb c) {
        if (auto tag = table->lookup(name))
            tag->property_foreground_rgba() = rgba(c);
    };
    colour("md-syntax", styler_.syntaxMarker);
    colour("md-bold", styler_.bold);
    colour("md-italic", styler_.italic);
    colour("md-strike", styler_.struckThrough);
    colour("md-link", styler_.wikiLink);
    colour("md-task", styler_.todoOpenBox);
    colour("md-done", styler_.todoDoneStrike);
    colour("md-quote", styler_.quoteText);
    colour("md-math", styler_.inlineCodeText);
    if (auto math = table->lookup("md-math"))
        math->property_background_rgba() = rgba(styler_.inlineCodeBackground);
    for (int level = 1; level <= 4; ++level) {
        const auto it = styler_.headingColors.find(level);
        if (it != styler_.headingColors.end())
            colour(("md-h" + std::to_string(level)).c_str(), it->second);
    }
}

std::string MarkdownTextField::text() const {
    return get_buffer()->get_text();
}

void MarkdownTextField::setText(const std::string& value) {
    get_buffer()->set_text(value);
}

Gtk::TextIter MarkdownTextField::iterAt(std::size_t utf16Offset) {
    const std::size_t byte = text::utf16ToUtf8Offset(lastText_, utf16Offset);
    const auto chars = g_utf8_pointer_to_offset(lastText_.data(), lastText_.data() + byte);
    return get_buffer()->get_iter_at_offset(static_cast<int>(chars));
}

void MarkdownTextField::restyle() {
    if (restyling_)
        return;
    restyling_ = true;
    auto buffer = get_buffer();
    lastText_ = text();
    MdSelection selection;
    if (!hideSyntax_) {
        Gtk::TextIter start;
        Gtk::TextIter end;
        buffer->get_selection_bounds(start, end);
        const auto toUnits = [&](const Gtk::TextIter& it) {
            const auto bytes = buffer->get_text(buffer->begin(), it).bytes();
            return static_cast<long>(text::utf8ToUtf16Offset(lastText_, bytes));
        };
        selection = {toUnits(start), toUnits(end)};
    }
    segments_ = buildMarkdownSpans(lastText_, selection, hideSyntax_);
    for (const char* name : kTagNames)
        buffer->remove_tag_by_name(name, buffer->begin(), buffer->end());
    for (const auto& s : segments_) {
        if (s.length == 0)
            continue;
        const auto from = iterAt(s.start);
        const auto to = iterAt(s.start + s.length);
        for (const char* name : tagsFor(s))
            buffer->apply_tag_by_name(name, from, to);
    }
    restyling_ = false;
    // The styling moves the addresses (hidden markers shrink, headings grow).
    if (emailCopy_)
        emailCopy_->schedule();
}

const MdSegment* MarkdownTextField::segmentAt(std::size_t utf16Offset) const {
    for (const auto& s : segments_) {
        if (utf16Offset >= s.start && utf16Offset < s.start + std::max<std::size_t>(s.length, 1))
            return &s;
    }
    return nullptr;
}

std::vector<std::string> MarkdownTextField::tagsAt(std::size_t utf16Offset) const {
    std::vector<std::string> out;
    auto* self = const_cast<MarkdownTextField*>(this);
    for (const auto& tag : self->iterAt(utf16Offset).get_tags())
        out.push_back(tag->property_name().get_value());
    return out;
}

bool MarkdownTextField::activateAt(std::size_t utf16Offset) {
    const MdSegment* s = segmentAt(utf16Offset);
    if (s == nullptr)
        return false;
    if (s->kind == MdPlaceholder::todoGlyph) {
        if (auto toggled = toggleTodoAt(lastText_, s->start, s->checked)) {
            const std::string next = *toggled;
            // After the click: the buffer must not change under the press that is running.
            Glib::signal_idle().connect_once(
                sigc::track_obj([this, next] { setText(next); }, *this));
            return true;
        }
        return false;
    }
    const MdSegment* chip = s;
    if (s->kind == MdPlaceholder::linkGhost) {
        // A click on the rest of a collapsed link's label acts as one on its chip.
        for (const auto& seg : segments_) {
            if (seg.kind == MdPlaceholder::linkChip && seg.start <= s->start)
                chip = &seg;
        }
    }
    if (chip->kind == MdPlaceholder::linkChip || chip->style.role == MdRole::linkChip) {
        const std::string address = chip->linkAddress;
        switch (linkOpenAction(address)) {
            case LinkOpenAction::openNow:
                if (ports_.openAddress)
                    ports_.openAddress(address);
                return true;
            case LinkOpenAction::askFirst:
                if (ports_.confirmOpen && ports_.confirmOpen(address) && ports_.openAddress)
                    ports_.openAddress(address);
                return true;
            case LinkOpenAction::unableToOpen:
                if (ports_.showMessage)
                    ports_.showMessage(kUnableToOpenLink);
                return true;
            case LinkOpenAction::nothing:
                return false;
        }
    }
    if ((s->kind == MdPlaceholder::wikiLinkChar || s->style.role == MdRole::wikiLink) &&
        !s->target.empty() && ports_.openWikiLink) {
        ports_.openWikiLink(s->target);
        return true;
    }
    return false;
}

}  // namespace kestrova::home
