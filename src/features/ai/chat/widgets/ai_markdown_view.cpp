/*
 * Turns the markdown text of a reply into a column of GTK widgets and keeps that column in step as
 * the text grows. setText feeds the model, whose blocks become units: one text view for a run of
 * paragraphs, a scrolling strip for a table or a formula. The first text goes through rebuild,
 * later ones through update, which keeps the units before the first changed block. Both end in
 * finishBuild, which records what is shown for the next comparison and puts the list of cited
 * sources last. Labels for those sources arrive later from coroutines and redraw that list alone.
 */
#include "features/ai/chat/widgets/ai_markdown_view.h"

#include <gtkmm/button.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/frame.h>
#include <gtkmm/grid.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <fmt/format.h>

#include <cmath>

#include "core/text/whitespace.h"
#include "db/tables/ai_thought_link.h"
#include "design/widgets/tex_formula_view.h"
#include "design/widgets/theme_runtime.h"
#include "features/ai/chat/widgets/ai_markdown_cell_label.h"
#include "features/ai/chat/widgets/ai_markdown_rich_text.h"

namespace kestrova::ai {

namespace {

// Used both as the spacing of the block column and as the gap between paragraphs inside one text
// view, so paragraphs stand equally far apart whether or not they share a view.
constexpr int kBlockGap = 8;
constexpr double kDataCellWidth = 180;

// Unpacks a colour held as alpha, red, green, blue from the top byte down. 0x80FF0000 gives
// rgba(255,0,0,0.502), as 128 / 255 rounds to 0.502. fmt writes a decimal point in every locale,
// which CSS needs.
std::string markdownCss(design::Argb c) {
    return fmt::format("rgba({},{},{},{:.3f})", (c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF,
                       ((c >> 24) & 0xFF) / 255.0);
}

Gdk::RGBA viewRgba(design::Argb c) {
    Gdk::RGBA out;
    out.set_rgba(((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0,
                 ((c >> 24) & 0xFF) / 255.0);
    return out;
}

// GTK throws on a rule it cannot parse. The error is logged and goes no further, so a bad style
// costs the look of a reply and not its text.
void loadMarkdownCss(const Glib::RefPtr<Gtk::CssProvider>& provider, const std::string& rules) {
    try {
        provider->load_from_data(rules);
    } catch (const Glib::Error& e) {
        g_warning("ai markdown style: %s", e.what().c_str());
    }
}

double themeSize(design::TextRole role) {
    const auto& theme = design::ThemeRuntime::instance().target();
    if (const auto& s = theme.text[role]) {
        return s->size;
    }
    return design::appTypeScaleRole(role).size;
}

// The body style one point larger than the theme's; 15 when the theme gives none.
double paragraphSize() {
    const auto& theme = design::ThemeRuntime::instance().target();
    if (const auto& s = theme.text[design::TextRole::bodyMedium]) {
        return s->size + 1;
    }
    return 15;
}

// The vertical policy is NEVER and the natural height is passed on, so the strip grows as tall as
// its child and scrolls sideways only. A wide table or formula then does not force the whole
// column wider.
Gtk::ScrolledWindow* horizontalStrip(Gtk::Widget& child) {
    auto* strip = Gtk::manage(new Gtk::ScrolledWindow());
    strip->set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_NEVER);
    strip->set_propagate_natural_height(true);
    strip->set_overlay_scrolling(true);
    strip->add(child);
    return strip;
}

}  // namespace

AiMarkdownView::AiMarkdownView(AiMarkdownViewDeps deps)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL),
      deps_(std::move(deps)),
      blocks_(Gtk::ORIENTATION_VERTICAL, kBlockGap) {
    set_name("ai-markdown-view");
    pack_start(blocks_, Gtk::PACK_SHRINK);
    blocks_.show();
    // Colours are built in: a new theme builds again (once, at the start of its transition).
    themeChanged_ = design::ThemeRuntime::instance().signalChanged().connect([this] {
        // Before the first build there is nothing to recolour. Comparing with builtMode_ matters
        // because the signal can come without a change of mode, and a full rebuild throws away
        // every laid out block.
        if (builds_ > 0 && design::ThemeRuntime::instance().mode() != builtMode_) {
            rebuild();
        }
    });
}

AiMarkdownView::~AiMarkdownView() {
    // The handler holds a bare this, which sigc does not track, so it must be disconnected by
    // hand. Disposing the guard does the same for label lookups still running: they finish, see a
    // dead token and do not call back.
    themeChanged_.disconnect();
    guard_.dispose();
}

void AiMarkdownView::setText(const std::string& text) {
    const bool first = builds_ == 0;
    const bool textChanged = first || text != text_;
    text_ = text;
    // The order of the two operands matters: with first in front, the short circuit would skip
    // model_.update on the first text and the build would see an empty model. Even an empty first
    // text builds once, which sets up styles and counts in builds_.
    if (model_.update(text) || first) {
        if (first) {
            rebuild();
        } else {
            update();
        }
    }
    // Runs after the build because the lookup takes its keys from the model just updated. It
    // depends on the text and not on the blocks, so a changed text whose blocks stayed the same
    // still asks for labels.
    if (textChanged) {
        resolveLabels();
    }
}

void AiMarkdownView::setTextColour(std::optional<design::Argb> colour) {
    if (colour == deps_.textColour) {
        return;
    }
    deps_.textColour = colour;
    // Colours are baked into text tags and formulas when they are made. update would find equal
    // blocks and keep them in the old colour, so a full rebuild is needed.
    rebuild();
}

void AiMarkdownView::setResolver(AiCitationLabelResolver resolver) {
    // A new resolver alone starts a lookup; what is shown stays.
    deps_.resolveCitationLabel = std::move(resolver);
    resolveLabels();
}

design::Argb AiMarkdownView::textColour() const {
    if (deps_.textColour) {
        return *deps_.textColour;
    }
    return design::ThemeRuntime::instance().target().scheme.onSurface;
}

void AiMarkdownView::openTarget(const std::string& wikiTarget) {
    // Key 0 and anything that is not a valid note key open nothing.
    if (const auto uri = aiCitationTapUri(wikiTarget); uri && deps_.openLink) {
        deps_.openLink(*uri);
    }
}

// Must run before buildFrom in a full rebuild, since every part takes its style, links and style
// sheet from the members set here. update does not call it: units added later share the tags and
// colours of those already shown.
void AiMarkdownView::prepareStyles() {
    const auto& theme = design::ThemeRuntime::instance().target();
    const design::Argb colour = textColour();
    // One style sheet for every part of this build, parsed once.
    css_ = Gtk::CssProvider::create();
    loadMarkdownCss(
        css_, fmt::format(".ai-markdown-text, .ai-markdown-text text {{ background-color: "
                          "transparent; }}\n"
                          ".ai-md-heading-cell, .ai-md-heading-cell text {{ "
                          "background-color: {}; }}\n"
                          "label.ai-md-cell, label.ai-md-heading-cell {{ padding: 6px 10px; }}\n"
                          "frame.ai-markdown-table > border {{ border: 1px solid {}; "
                          "border-radius: 12px; background-color: {}; }}\n",
                          markdownCss(design::withOpacity(theme.scheme.primary, 0.08)),
                          markdownCss(design::withOpacity(theme.scheme.outline, 0.24)),
                          markdownCss(design::withOpacity(colour, 0.03))));

    links_ = {};
    links_.wikiLink = [this](const std::string& target) { openTarget(target); };
    links_.address = [this](const std::string& address) {
        if (deps_.openLink) {
            deps_.openLink(address);
        }
    };
    links_.emailCopyButton = deps_.emailCopyButton;

    body_ = {};
    body_.size = paragraphSize();
    body_.colour = colour;
    body_.styler = design::MarkdownTextStyler::fromContext(theme.scheme, &theme.markdown);
    body_.styler.baseText = colour;
    body_.texGlyphs = &texGlyphs_;
    // Texts of one style share their tags: a table may hold dozens of cells.
    body_.tags = Gtk::TextTagTable::create();
    // Heading and data cells start as copies of the body style, so whatever they share has to be
    // set on body_ above this line. The copy also shares the tag table pointer. Each style
    // therefore gets a table of its own, as the first text fills it with tags for its size and
    // weight and the others reuse them.
    heading_ = body_;
    heading_.size = themeSize(design::TextRole::labelLarge);
    heading_.bold = true;
    heading_.colour = theme.scheme.primary;
    heading_.tags = Gtk::TextTagTable::create();
    data_ = body_;
    data_.size = themeSize(design::TextRole::bodySmall);
    data_.tags = Gtk::TextTagTable::create();
}

// Throws away every block and builds from the current model. Removing the widgets frees them, so
// units_ and sources_ are cleared at once; otherwise rebuildSources would remove a list that is
// already gone. richTexts_ and cells_ keep stale pointers until finishBuild refills them, so
// nothing in between may read them.
void AiMarkdownView::rebuild() {
    ++builds_;
    builtMode_ = design::ThemeRuntime::instance().mode();
    // Every block is managed: taking it out of the column frees it.
    for (auto* child : blocks_.get_children()) {
        blocks_.remove(*child);
    }
    units_.clear();
    sources_ = nullptr;
    prepareStyles();
    buildFrom(0);
    finishBuild();
}

void AiMarkdownView::finishBuild() {
    const auto& doc = model_.document();
    richTexts_.clear();
    cells_.clear();
    for (const auto& unit : units_) {
        richTexts_.insert(richTexts_.end(), unit.texts.begin(), unit.texts.end());
        cells_.insert(cells_.end(), unit.cells.begin(), unit.cells.end());
    }
    // These copies are what the next update compares against. They must be taken after each build,
    // or update would measure the change from the wrong state and keep units that no longer match
    // their blocks.
    shownBlocks_ = doc.blocks;
    shownKeys_ = doc.citations.keys;
    blocks_.set_margin_bottom(doc.blocks.empty() ? 0 : kBlockGap);
    rebuildSources();
}

// Finds the first block that differs, d, keeps the units before it and builds the rest again. With
// shown paragraphs A, B and new ones A, B2, C, d is 1 and falls in the unit covering 0 to 2. Its
// view replaces paragraphs from 1 with B2 and C, the unit now ends at 3, and buildFrom(3) has
// nothing left to add.
void AiMarkdownView::update() {
    const auto& doc = model_.document();
    const auto& keys = doc.citations.keys;
    // Numbers already shown must stay: a streaming reply only adds keys at the end.
    if (keys.size() < shownKeys_.size() ||
        !std::equal(shownKeys_.begin(), shownKeys_.end(), keys.begin())) {
        rebuild();
        return;
    }
    ++builds_;
    std::size_t d = 0;
    while (d < shownBlocks_.size() && d < doc.blocks.size() && shownBlocks_[d] == doc.blocks[d]) {
        ++d;
    }
    // New blocks are packed at the end of the column, so the source list has to leave first or
    // they would land below it. finishBuild adds it again.
    if (sources_ != nullptr) {
        blocks_.remove(*sources_);
        sources_ = nullptr;
    }
    // The unit the first changed block falls in; a pure append may extend the last paragraphs.
    std::size_t u = units_.size();
    for (std::size_t i = 0; i < units_.size(); ++i) {
        if (units_[i].first <= d && d < units_[i].last) {
            u = i;
            break;
        }
    }
    // With A shown and A, B new, d is 1, which lies past the unit covering 0 to 1, so the loop
    // above finds nothing. Picking the last paragraph unit lets B join the same view and the same
    // selection. It must end exactly at d, since a block without a unit in between would break the
    // run.
    if (u == units_.size() && !units_.empty() && units_.back().paragraphs != nullptr &&
        units_.back().last == d) {
        u = units_.size() - 1;
    }
    // Removes the widgets and their units together, as a unit left behind would point at a freed
    // widget. Passing units_.size() drops nothing.
    const auto dropFrom = [this](std::size_t from) {
        for (std::size_t i = from; i < units_.size(); ++i) {
            blocks_.remove(*units_[i].widget);
        }
        units_.resize(std::min(from, units_.size()));
    };
    std::size_t next = d;
    if (u < units_.size()) {
        Unit& unit = units_[u];
        if (unit.paragraphs != nullptr) {
            std::vector<std::string> run;
            std::size_t end = d;
            // Collects every paragraph from the change up to the next block of another kind, as
            // they all belong in this one view. Units after it are dropped even if their blocks
            // are the same, because their positions may have moved.
            while (end < doc.blocks.size() &&
                   std::holds_alternative<AiMarkdownParagraph>(doc.blocks[end])) {
                run.push_back(std::get<AiMarkdownParagraph>(doc.blocks[end]).text);
                ++end;
            }
            dropFrom(u + 1);
            // When the unit's first paragraph has turned into something else, no paragraph is left
            // and the view would stand empty, so it goes too and next stays at d. If only the tail
            // went, as from A, B to A, the empty run trims the view to A and the unit ends at 1.
            if (d == unit.first && run.empty()) {
                dropFrom(u);
            } else {
                // The paragraphs before the change keep their layout.
                unit.paragraphs->replaceParagraphsFrom(d - unit.first, run, doc.citations);
                unit.last = end;
                next = end;
            }
        } else {
            // A table or formula is not patched in place: it is dropped with all that follows and
            // built again from its own block.
            next = unit.first;
            dropFrom(u);
        }
    } else {
        // The change lies between units (a block that shows nothing): drop what follows it.
        std::size_t after = 0;
        // Units that start before d are unchanged and stay. With a table covering 0 to 1 and a
        // paragraph appended, d is 1, one unit is kept, nothing is dropped and buildFrom(1) adds
        // the paragraph.
        while (after < units_.size() && units_[after].first < d) {
            ++after;
        }
        dropFrom(after);
    }
    buildFrom(next);
    finishBuild();
}

// Appends units for the blocks from start on. The caller must already have dropped every unit at
// or after start, as widgets are only packed at the end and units_ has to stay in document order.
// Paragraphs gather until another kind of block or the end flushes them into one view.
void AiMarkdownView::buildFrom(std::size_t start) {
    const auto& doc = model_.document();
    const design::Argb colour = textColour();
    // Consecutive paragraphs share one text view: one selection across them, one layout.
    std::vector<std::string> paragraphs;
    std::size_t runStart = start;
    const auto flushParagraphs = [&](std::size_t end) {
        if (paragraphs.empty()) {
            return;
        }
        auto* text = Gtk::manage(
            new AiMarkdownRichText(paragraphs, doc.citations, body_, links_, kBlockGap));
        text->get_style_context()->add_provider(css_, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
        blocks_.pack_start(*text, Gtk::PACK_SHRINK);
        text->show_all();  // only what is new: the rest is shown already
        // A unit covers blocks from first up to but not including last. update uses that range to
        // find the unit a change falls in and to turn a block index into a paragraph index within
        // the view.
        units_.push_back({runStart, end, text, text, {text}, {}});
        paragraphs.clear();
    };
    for (std::size_t i = start; i < doc.blocks.size(); ++i) {
        const auto& block = doc.blocks[i];
        if (const auto* p = std::get_if<AiMarkdownParagraph>(&block)) {
            if (paragraphs.empty()) {
                runStart = i;
            }
            paragraphs.push_back(p->text);
            continue;
        }
        flushParagraphs(i);
        Unit unit{i, i + 1, nullptr, nullptr, {}, {}};
        if (const auto* t = std::get_if<AiMarkdownTable>(&block)) {
            const auto rows = t->paddedRows();
            // A table without rows gets no widget and no unit, which leaves a hole in the ranges
            // of units_. It still ends the run of paragraphs, flushed just above, and update has a
            // branch for changes that fall in such a hole.
            if (rows.empty()) {
                continue;
            }
            auto* frame = Gtk::manage(new Gtk::Frame());
            frame->set_shadow_type(Gtk::SHADOW_NONE);
            frame->get_style_context()->add_class("ai-markdown-table");
            frame->get_style_context()->add_provider(css_, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
            auto* grid = Gtk::manage(new Gtk::Grid());
            grid->set_margin_top(1);
            grid->set_margin_bottom(1);
            grid->set_margin_start(1);
            grid->set_margin_end(1);
            for (std::size_t r = 0; r < rows.size(); ++r) {
                for (std::size_t c = 0; c < rows[r].size(); ++c) {
                    const auto& cellStyle = r == 0 ? heading_ : data_;
                    Gtk::Widget* cell =
                        AiMarkdownCellLabel::make(rows[r][c], doc.citations, cellStyle, links_);
                    // The label is tried first, and a null result means this cell needs the full
                    // text view. The margins of 10 and 6 repeat the padding that the style sheet
                    // gives to label cells only, so both kinds line up; change them together.
                    if (cell == nullptr) {
                        auto* text = Gtk::manage(
                            new AiMarkdownRichText(rows[r][c], doc.citations, cellStyle, links_));
                        text->set_left_margin(10);
                        text->set_right_margin(10);
                        text->set_top_margin(6);
                        text->set_bottom_margin(6);
                        unit.texts.push_back(text);
                        cell = text;
                    }
                    // This is a minimum, so columns grow with their content but never shrink below
                    // 180 pixels. Four columns need at least 720, and a narrower window scrolls
                    // the strip instead of squeezing the text.
                    cell->set_size_request(static_cast<int>(kDataCellWidth), -1);
                    cell->get_style_context()->add_class(r == 0 ? "ai-md-heading-cell"
                                                                : "ai-md-cell");
                    // A provider added to a style context reaches that widget alone and not its
                    // children, so each cell needs it as well as the frame.
                    cell->get_style_context()->add_provider(
                        css_, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
                    unit.cells.push_back(cell);
                    grid->attach(*cell, static_cast<int>(c), static_cast<int>(r));
                }
            }
            frame->add(*grid);
            auto* strip = horizontalStrip(*frame);
            strip->set_name("ai-markdown-table");
            unit.widget = strip;
        } else if (const auto* m = std::get_if<AiMarkdownMath>(&block)) {
            design::TexStyle texStyle;
            texStyle.fontSize = body_.size;
            texStyle.display = true;
            Gtk::Widget* formula =
                design::makeTexFormula(std::string(text::trim(m->tex)), texStyle, viewRgba(colour));
            formula->set_halign(Gtk::ALIGN_START);
            auto* strip = horizontalStrip(*formula);
            strip->set_name("ai-markdown-math");
            unit.widget = strip;
        }
        blocks_.pack_start(*unit.widget, Gtk::PACK_SHRINK);
        unit.widget->show_all();
        units_.push_back(std::move(unit));
    }
    flushParagraphs(doc.blocks.size());
}

// Replaces the whole list, both after a build and when labels arrive. sourceKeys_ and
// sourceLabels_ are filled in the order of the lines, which is how a tapped line finds its key.
// Without citations the list is absent, and sources_ stays null.
void AiMarkdownView::rebuildSources() {
    if (sources_ != nullptr) {
        blocks_.remove(*sources_);
        sources_ = nullptr;
    }
    sourceLabels_.clear();
    sourceKeys_.clear();
    const auto& doc = model_.document();
    if (doc.citations.keys.empty()) {
        return;
    }
    const auto& theme = design::ThemeRuntime::instance().target();
    const design::Argb colour = textColour();
    // One read-only text for the whole list (a reply may cite dozens of notes): a line per
    // source, tapped by line.
    auto* list = Gtk::manage(new Gtk::TextView());
    list->set_name("ai-citation-sources");
    list->set_editable(false);
    list->set_cursor_visible(false);
    list->set_wrap_mode(Gtk::WRAP_WORD_CHAR);
    list->get_style_context()->add_class("ai-markdown-text");
    list->get_style_context()->add_provider(css_, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    auto buffer = list->get_buffer();
    auto table = buffer->get_tag_table();
    // The tags take their size in points while the theme gives pixels: 12 pixels become 9 points.
    const auto points = [](double px) { return px * 0.75; };
    auto heading = Gtk::TextTag::create("heading");
    heading->property_size_points() = points(themeSize(design::TextRole::labelSmall));
    heading->property_weight() = 600;
    // Letter spacing is counted in Pango units, 1024 to a point, so 0.6 becomes 614 after the
    // cast.
    heading->property_letter_spacing() = static_cast<int>(0.6 * PANGO_SCALE);
    // Text views draw tag colours opaque: mix the faded ones over the surface instead.
    const auto faded = [&](double opacity) {
        return viewRgba(
            design::alphaBlend(design::withOpacity(colour, opacity), theme.scheme.surface));
    };
    heading->property_foreground_rgba() = faded(0.5);
    heading->property_pixels_below_lines() = 2;
    auto number = Gtk::TextTag::create("number");
    number->property_size_points() = points(themeSize(design::TextRole::bodySmall));
    number->set_property("font-features", Glib::ustring("tnum"));
    number->property_foreground_rgba() = viewRgba(theme.scheme.primary);
    auto label = Gtk::TextTag::create("label");
    label->property_size_points() = points(themeSize(design::TextRole::bodySmall));
    label->property_foreground_rgba() = faded(0.78);
    auto row = Gtk::TextTag::create("row");
    row->property_pixels_above_lines() = 3;
    row->property_pixels_below_lines() = 3;
    row->property_left_margin() = 4;
    for (const auto& tag : {heading, number, label, row}) {
        table->add(tag);
    }
    buffer->insert_with_tag(buffer->end(), aiSourcesHeading(doc.citations.keys.size()), heading);
    for (const auto& key : doc.citations.keys) {
        const std::string text = labels_.labelFor(key);
        sourceKeys_.push_back(key);
        sourceLabels_.push_back(text);
        buffer->insert(buffer->end(), "\n");
        buffer->insert_with_tags(buffer->end(), doc.citations.labels.at(key), {number, row});
        // The 8 pixel gap between number and label.
        buffer->insert_with_tags(buffer->end(), "\u2002", {label, row});
        buffer->insert_with_tags(buffer->end(), text, {label, row});
    }
    list->signal_button_release_event().connect(
        [this, list](GdkEventButton* event) {
            // Releasing the button after dragging over text ends a selection and must not open a
            // note. Returning false leaves the event to the text view.
            if (event->button != 1 || list->get_buffer()->get_has_selection()) {
                return false;
            }
            int bx = 0;
            int by = 0;
            list->window_to_buffer_coords(Gtk::TEXT_WINDOW_WIDGET, static_cast<int>(event->x),
                                          static_cast<int>(event->y), bx, by);
            Gtk::TextIter at;
            list->get_iter_at_location(at, bx, by);
            if (at.get_line() < 1) {
                return false;  // the heading
            }
            activateSource(static_cast<std::size_t>(at.get_line() - 1));
            return true;
        },
        false);
    sources_ = list;
    blocks_.pack_start(*list, Gtk::PACK_SHRINK);
    list->show();
}

void AiMarkdownView::activateSource(std::size_t index) {
    if (index < sourceKeys_.size() && deps_.openLink) {
        deps_.openLink(db::AiThoughtLink::thoughtUri(sourceKeys_[index]));
    }
}

std::vector<AiMarkdownRichText*> AiMarkdownView::richTexts() const {
    return richTexts_;
}

std::vector<std::string> AiMarkdownView::cellTexts() const {
    std::vector<std::string> out;
    for (auto* cell : cells_) {
        if (auto* label = dynamic_cast<AiMarkdownCellLabel*>(cell)) {
            out.push_back(label->get_text());
        } else if (auto* text = dynamic_cast<AiMarkdownRichText*>(cell)) {
            out.push_back(text->shownText());
        }
    }
    return out;
}

// Follows the same path as a real tap: a rich text cell is activated at the link's first
// character. Cells are counted row by row, headings included, through all tables of the reply. An
// index out of range gives false.
bool AiMarkdownView::tapCellLink(std::size_t cell, std::size_t link) {
    if (cell >= cells_.size()) {
        return false;
    }
    if (auto* label = dynamic_cast<AiMarkdownCellLabel*>(cells_[cell])) {
        return label->activateLink(link);
    }
    auto* text = dynamic_cast<AiMarkdownRichText*>(cells_[cell]);
    return text != nullptr && link < text->links().size() &&
           text->activateAt(text->links()[link].start);
}

std::vector<std::string> AiMarkdownView::sourceLabels() const {
    return sourceLabels_;
}

namespace {

// One round of lookups, shared by its coroutines. answers[i] belongs to keys[i], and left counts
// the lookups still open. Each round has its own batch, so one started by newer text does not
// disturb the count of an older one.
struct LabelBatch {
    std::vector<std::string> keys;
    std::vector<std::optional<std::string>> answers;
    std::size_t left = 0;
};

// Everything is taken by value because the coroutine can outlive the loop that started it, and
// references to that loop's variables would dangle. The batch is shared, so an answer can be
// stored even after the view is gone.
Task<void> resolveOne(std::shared_ptr<LabelBatch> batch, std::size_t index,
                      AiCitationLabelResolver resolver, LifetimeToken alive,
                      std::function<void(const LabelBatch&)> done) {
    std::optional<std::string> answer;
    try {
        answer = co_await resolver(batch->keys[index]);
    } catch (...) {
        answer.reset();  // a failed key counts as no label
    }
    batch->answers[index] = std::move(answer);
    // The count must drop even when the view has died, so it comes first in the test. Only the
    // last lookup reports, and the token is checked before done runs because done uses the view.
    if (--batch->left == 0 && alive.isAlive()) {
        done(*batch);
    }
}

}  // namespace

void AiMarkdownView::resolveLabels() {
    if (!deps_.resolveCitationLabel) {
        return;
    }
    // The cleaned text cites what the text cites (cleaning touches no citation), and its keys
    // are already collected.
    auto keys = labels_.begin(model_.document().citations.keys);
    if (keys.empty()) {
        return;
    }
    auto batch = std::make_shared<LabelBatch>();
    batch->keys = std::move(keys);
    batch->answers.resize(batch->keys.size());
    // Set in full before any lookup starts. With three keys and a resolver that answers at once,
    // the count goes 3, 2, 1, 0 and done runs once; counting up inside the loop would reach zero
    // after the first key.
    batch->left = batch->keys.size();
    const auto done = [this](const LabelBatch& finished) {
        // The whole round is handed over together, so the list is redrawn at most once per round
        // and not once per label.
        if (labels_.finish(finished.keys, finished.answers)) {
            rebuildSources();
        }
    };
    const auto resolver = deps_.resolveCitationLabel;
    for (std::size_t i = 0; i < batch->keys.size(); ++i) {
        spawn(resolveOne(batch, i, resolver, guard_.token(), done), "citation label");
    }
}

std::unique_ptr<Gtk::Widget> makeAiMarkdownView(const std::string& text, AiMarkdownViewDeps deps) {
    auto view = std::make_unique<AiMarkdownView>(std::move(deps));
    view->setText(text);
    // Shows the view itself only. Its column is shown in the constructor and each block as it is
    // packed, so no pass over all children is needed.
    view->show();
    return view;
}

}  // namespace kestrova::ai
