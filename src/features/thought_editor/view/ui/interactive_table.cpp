/*
 * Draws a table block and maps pointer positions back to its cells, handles, links and add strips.
 * measure() turns the look of the cells into column widths, row heights and running offsets;
 * cellRect() adds the band's inset and the horizontal scroll, and painting, hit tests and overlay
 * placement build on it. The grid is one drawing area, with a single entry and the calculator bar
 * moved over it to the edited cell. Styles, calculation sessions and the content width come from a
 * host held weakly, so it is locked for each use and has a fallback.
 */
#include "features/thought_editor/view/ui/interactive_table.h"

#include <gdk/gdkkeysyms.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/stylecontext.h>

#include <algorithm>
#include <cmath>

#include <gdkmm/general.h>
#include <gtkmm/icontheme.h>

#include "design/widgets/cairo_effects.h"
#include "document/formulas/table_editor_operations.h"
#include "features/thought_editor/logic/style/editor_stylesheet.h"
#include "features/thought_editor/view/ui/calculator_bar.h"

namespace kestrova::thought_editor::view {

using formulas::TableCellAddress;
using formulas::TableCellRange;

namespace {
// The gutter lies left of and above the cells and holds the drag handles; the strip is the room
// for the add buttons. Padding counts on both sides of a cell, so a text gets the cell's width
// less 16 px.
constexpr double kGutter = formulas::kTableHandleGutter;
constexpr double kStrip = formulas::kTableAddStripGutter;
constexpr double kPadX = 8;
constexpr double kPadY = 6;
constexpr double kMinColumn = 64;
constexpr double kLinkBox = 28;

struct Rgba {
    double r, g, b, a;
};
Rgba colourOf(const Glib::RefPtr<Gtk::StyleContext>& style, const char* name, Rgba fallback) {
    Gdk::RGBA c;
    if (style->lookup_color(name, c)) {
        return {c.get_red(), c.get_green(), c.get_blue(), c.get_alpha()};
    }
    return fallback;
}
// alpha multiplies the colour's own opacity: a colour at 0.5 drawn with alpha 0.3 ends up at 0.15.
void setSource(const Cairo::RefPtr<Cairo::Context>& cr, Rgba c, double alpha) {
    cr->set_source_rgba(c.r, c.g, c.b, c.a * alpha);
}
// Picks one byte of the packed colour and widens it to Pango's 16 bits. The factor 257 keeps both
// ends exact: 0xFF becomes 0xFFFF and 0x80 becomes 0x8080.
guint16 channel(design::Argb argb, int shift) {
    return static_cast<guint16>(((argb >> shift) & 0xFF) * 257);
}
// Pango keeps opacity apart from the colour, so two attributes cover the same range. begin and end
// are byte offsets into the UTF-8 text, with end exclusive; the list takes ownership of the
// attributes.
void insertColour(PangoAttrList* list, design::Argb argb, std::size_t begin, std::size_t end) {
    auto place = [&](PangoAttribute* a) {
        a->start_index = static_cast<guint>(begin);
        a->end_index = static_cast<guint>(end);
        pango_attr_list_insert(list, a);
    };
    place(pango_attr_foreground_new(channel(argb, 16), channel(argb, 8), channel(argb, 0)));
    place(pango_attr_foreground_alpha_new(channel(argb, 24)));
}
// The runs of a cell as Pango attributes over its base font.
void applyLook(const Glib::RefPtr<Pango::Layout>& layout, const TableCellLook& look,
               const Pango::FontDescription& interfaceFont) {
    // Starts from the interface font, so a look without a family keeps the interface's own.
    Pango::FontDescription font = interfaceFont;
    if (!look.base.fontFamily.empty()) {
        font.set_family(look.base.fontFamily);
    }
    // An absolute size is in device units, not points, so the screen's resolution does not scale
    // it again.
    font.set_absolute_size(look.base.fontSize * PANGO_SCALE);
    font.set_weight(static_cast<Pango::Weight>(look.base.fontWeight));
    font.set_style(look.base.italic ? Pango::STYLE_ITALIC : Pango::STYLE_NORMAL);
    layout->set_font_description(font);
    layout->set_text(look.text);
    // drawGrid() reuses one layout for its cells, so a list is set even when there are no runs;
    // otherwise the attributes of the cell drawn before would stay on this text.
    PangoAttrList* list = pango_attr_list_new();
    for (const auto& run : look.runs) {
        const auto& r = run.style;
        auto place = [&](PangoAttribute* a) {
            a->start_index = static_cast<guint>(run.begin);
            a->end_index = static_cast<guint>(run.end);
            pango_attr_list_insert(list, a);
        };
        if (r.text.fontWeight != look.base.fontWeight) {
            place(pango_attr_weight_new(static_cast<PangoWeight>(r.text.fontWeight)));
        }
        if (r.text.italic != look.base.italic) {
            place(pango_attr_style_new(r.text.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL));
        }
        if (r.text.fontFamily != look.base.fontFamily && !r.text.fontFamily.empty()) {
            place(pango_attr_family_new(r.text.fontFamily.c_str()));
        }
        // Raised and lowered text is set at 70 % of its run's size: a 20 px run becomes 14 px,
        // which differs from a 20 px base and so gets a size attribute.
        const double size =
            r.script != ScriptPosition::normal ? r.text.fontSize * 0.7 : r.text.fontSize;
        if (size != look.base.fontSize) {
            place(pango_attr_size_new_absolute(static_cast<int>(size * PANGO_SCALE)));
        }
        if (r.script != ScriptPosition::normal) {
            // Positive rise lifts the text: 6 px up for superscript, 3 px down for subscript.
            place(pango_attr_rise_new((r.script == ScriptPosition::superscript ? 6 : -3) *
                                      PANGO_SCALE));
        }
        if (r.underline) {
            place(pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
        }
        if (r.strikethrough) {
            place(pango_attr_strikethrough_new(true));
        }
        if (r.background) {
            const auto b = *r.background;
            place(pango_attr_background_new(channel(b, 16), channel(b, 8), channel(b, 0)));
            place(pango_attr_background_alpha_new(channel(b, 24)));
        }
        // The base colour reaches the text only through its runs. When neither colour is set, no
        // attribute is added and the glyphs take the Cairo source the caller set.
        if (const auto colour = r.text.color ? r.text.color : look.base.color) {
            insertColour(list, *colour, run.begin, run.end);
        }
    }
    pango_layout_set_attributes(layout->gobj(), list);
    // The layout holds its own reference by now, so this one is given back.
    pango_attr_list_unref(list);
}
using design::cairo::roundedRect;
// The mark after a linked cell's text: the note glyph for a link to a note, else a link icon,
// 18 px in the primary colour, centred in the 28 px box at the cell's right.
void drawLinkMark(const Cairo::RefPtr<Cairo::Context>& cr, const Gdk::Rectangle& cell,
                  bool noteLink, Rgba primary) {
    // The box shrinks with the cell: 40 by 36 px leaves 24 by 24, and below 18 px either way the
    // icon would not fit. linkAt() computes the same box for its hit test, so the two have to
    // change together.
    const double w = std::clamp(cell.get_width() - 16.0, 0.0, kLinkBox);
    const double h = std::clamp(cell.get_height() - 12.0, 0.0, kLinkBox);
    if (w < 18 || h < 18) {
        return;
    }
    const double cx = cell.get_x() + cell.get_width() - 8 - w / 2;
    const double cy = cell.get_y() + cell.get_height() / 2.0;
    auto theme = Gtk::IconTheme::get_default();
    const auto info =
        theme->lookup_icon(noteLink ? "text-x-generic-symbolic" : "insert-link-symbolic", 18,
                           Gtk::ICON_LOOKUP_FORCE_SIZE | Gtk::ICON_LOOKUP_FORCE_SYMBOLIC);
    if (!info) {
        return;
    }
    Gdk::RGBA colour;
    colour.set_rgba(primary.r, primary.g, primary.b, primary.a);
    bool symbolic = false;
    Glib::RefPtr<Gdk::Pixbuf> pixbuf;
    try {
        // The same colour stands for the foreground and for the success, warning and error parts,
        // so the mark has a single tint.
        pixbuf = const_cast<Gtk::IconInfo&>(info).load_symbolic(colour, colour, colour, colour,
                                                                symbolic);
    } catch (const Glib::Error&) {
        return;  // a broken icon theme draws no mark; the link still opens
    }
    if (!pixbuf) {
        return;
    }
    cr->save();
    Gdk::Cairo::set_source_pixbuf(cr, pixbuf, cx - pixbuf->get_width() / 2.0,
                                  cy - pixbuf->get_height() / 2.0);
    cr->paint();
    cr->restore();
}
}  // namespace

// block must not be null, as it is dereferenced during initialisation. The grid is put in first
// and the entry and the bar after it, so they are drawn over the cells.
InteractiveTable::InteractiveTable(BlockPtr block, std::weak_ptr<InteractiveTableHost> host)
    : block_(std::move(block)),
      host_(std::move(host)),
      identity_(formulas::tableIdentity(*block_)) {
    get_style_context()->add_class("kv-interactive-table");
    grid_.set_can_focus(true);
    // A drawing area receives few events by itself; without these masks the presses, motion and
    // keys would not reach the handlers connected below.
    grid_.add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::POINTER_MOTION_MASK |
                     Gdk::LEAVE_NOTIFY_MASK | Gdk::KEY_PRESS_MASK | Gdk::SCROLL_MASK |
                     Gdk::SMOOTH_SCROLL_MASK);
    grid_.signal_draw().connect(sigc::mem_fun(*this, &InteractiveTable::drawGrid));
    grid_.set_has_tooltip(true);
    grid_.signal_query_tooltip().connect(
        [this](int x, int y, bool keyboard, const Glib::RefPtr<Gtk::Tooltip>& tooltip) {
            // A tooltip asked for by keyboard has no pointer position, so x and y cannot name a
            // cell.
            if (keyboard) {
                return false;
            }
            const std::string tip = tooltipAt(x, y);
            if (tip.empty()) {
                return false;
            }
            tooltip->set_text(tip);
            return true;
        });
    // The false argument connects the handler ahead of the widget's default one, so returning true
    // stops the event there.
    grid_.signal_button_press_event().connect(
        sigc::mem_fun(*this, &InteractiveTable::on_button_press_event), false);
    grid_.signal_button_release_event().connect(
        sigc::mem_fun(*this, &InteractiveTable::on_button_release_event), false);
    grid_.signal_motion_notify_event().connect(
        sigc::mem_fun(*this, &InteractiveTable::on_motion_notify_event), false);
    grid_.signal_key_press_event().connect(sigc::mem_fun(*this, &InteractiveTable::handleTableKey),
                                           false);
    // On the table itself, so wheel turns over the cell's entry scroll the band too.
    signal_scroll_event().connect(sigc::mem_fun(*this, &InteractiveTable::onScroll), false);
    put(grid_, 0, 0);
    field_.set_has_frame(false);
    // Without this, show_all() on a parent would reveal the entry while no cell is being edited.
    field_.set_no_show_all(true);
    // Exactly the cell's size: an entry's own minimum (150 px and the theme's padding) made it
    // wider than a narrow cell, over its neighbours. Transparent, so the cell shows as it is.
    field_.set_width_chars(0);
    field_.get_style_context()->add_class("kv-table-field");
    auto fieldCss = Gtk::CssProvider::create();
    fieldCss->load_from_data(
        "entry.kv-table-field { min-width: 0; min-height: 0; padding: 0 2px; border: none;"
        " box-shadow: none; background: transparent; }");
    field_.get_style_context()->add_provider(fieldCss, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    field_.signal_changed().connect(sigc::mem_fun(*this, &InteractiveTable::onFieldChanged));
    // composing_ is true while an input method holds text it has not committed; an empty preedit
    // string ends that state. The plus sign turns the lambda into the plain function pointer the C
    // signal needs, and the table arrives as the user data.
    g_signal_connect(field_.gobj(), "preedit-changed",
                     G_CALLBACK(+[](GtkEntry*, const char* preedit, gpointer self) {
                         static_cast<InteractiveTable*>(self)->composing_ =
                             preedit != nullptr && *preedit != '\0';
                     }),
                     this);
    field_.signal_key_press_event().connect(sigc::mem_fun(*this, &InteractiveTable::onFieldKey),
                                            false);
    put(field_, 0, 0);
    // The wiki-link panel follows the edited cell's caret and focus.
    buildInlineTarget();
    // Both ends of the selection are watched, since one can move alone: Shift+Left moves the
    // cursor and leaves the bound where it was.
    field_.property_cursor_position().signal_changed().connect([this] {
        notifyInlineTarget();
        updateToolbarMarks();
    });
    field_.property_selection_bound().signal_changed().connect([this] { updateToolbarMarks(); });
    field_.signal_focus_in_event().connect(
        [this](GdkEventFocus*) {
            notifyInlineTarget();
            // Returning false lets the entry handle the focus change itself as well.
            return false;
        },
        false);
    field_.signal_focus_out_event().connect(
        [this](GdkEventFocus*) {
            notifyInlineTarget();
            return false;
        },
        false);
    // Managed, so the container it is put into below owns it and bar_ needs no delete.
    bar_ = Gtk::manage(new CalculatorBar());
    bar_->set_no_show_all(true);
    bar_->onAppend = [this] { acceptSuggestion(calculator::InlineCalculatorAcceptance::append); };
    bar_->onReplace = [this] { acceptSuggestion(calculator::InlineCalculatorAcceptance::replace); };
    put(*bar_, 0, 0);
    buildToolbar();
}

InteractiveTable::~InteractiveTable() {
    // Zero means that no tick callback is registered. A registered one goes first, so that no
    // frame calls into a table being destroyed.
    if (fadeTick_ != 0) {
        grid_.remove_tick_callback(fadeTick_);
    }
    // The registry must never name a session that is gone.
    auto host = host_.lock();
    if (host && host->operations && session_ &&
        host->operations->sessionForTable(identity_) == session_.get()) {
        // Cleared only while the registry still names this table's session; if another session was
        // registered under the same identity since, that entry stays.
        host->operations->setSessionForTable(identity_, nullptr);
    }
}

int InteractiveTable::rowCount() const {
    return static_cast<int>(block_->rows.size());
}
// The first row decides the count for the whole table; code that indexes rows[row][column] with it
// expects the other rows to be as long.
int InteractiveTable::columnCount() const {
    return block_->rows.empty() ? 0 : static_cast<int>(block_->rows.front().size());
}

calculator::InlineCalculatorSettings InteractiveTable::settings() const {
    auto host = host_.lock();
    return host && host->calculatorSettings ? host->calculatorSettings()
                                            : calculator::InlineCalculatorSettings{};
}

std::string InteractiveTable::displayText(int row, int column) const {
    return cellLook(row, column).text;
}

// Gives the host's current sheet, or the default one, so the result is not null. It also drops the
// cached sizes when the sheet changed. Sheets are compared by pointer, not by content, so a host
// that built a new one for each call would force a new measurement each time.
std::shared_ptr<const EditorStylesheet> InteractiveTable::stylesheet() const {
    auto host = host_.lock();
    auto sheet = host && host->stylesheet ? host->stylesheet() : nullptr;
    if (!sheet) {
        // Static, so the pointer stays the same from call to call and does not look like a theme
        // change.
        static const auto fallback =
            std::make_shared<const EditorStylesheet>(EditorStylesheetKey{});
        sheet = fallback;
    }
    if (sheet != measuredSheet_) {
        // A theme change re-measures every text in its new fonts.
        measuredSheet_ = sheet;
        textSizes_.clear();
        measured_ = false;
    }
    return sheet;
}

// Built afresh on each call from the block and the current calculation session, so it is not stale
// after a recalculation. Without a host or a session the look is made with a null session. Row and
// column must be in range.
TableCellLook InteractiveTable::cellLook(int row, int column) const {
    const Block& cell = *block_->rows[row][column];
    auto host = host_.lock();
    auto* session =
        host && host->calculationSessionFor ? host->calculationSessionFor(identity_) : nullptr;
    return tableCellLook(*stylesheet(), cell, row, session);
}

// Fills the widths, heights and offsets, then sets measured_ so that later calls return at once. A
// change to the cells shows in the layout only after measured_ is cleared; textSizes_ outlives
// that, so only texts with a new key are laid out again.
void InteractiveTable::measure() const {
    stylesheet();  // drops the sizes measured in another theme
    if (measured_) {
        return;
    }
    columnWidths_.assign(columnCount(), kMinColumn);
    rowHeights_.assign(rowCount(), 0);
    auto layout = const_cast<Gtk::DrawingArea&>(grid_).create_pango_layout("A");
    if (lineHeight_ == 0) {
        int lw = 0;
        layout->get_pixel_size(lw, lineHeight_);
    }
    const Pango::FontDescription base =
        const_cast<Gtk::DrawingArea&>(grid_).get_pango_context()->get_font_description();
    for (int r = 0; r < rowCount(); ++r) {
        // At least one line of the widget's font, so a row of empty cells keeps a height: a 17 px
        // line gives 17 + 12 = 29 px.
        rowHeights_[r] = lineHeight_ + 2 * kPadY;
        // The second bound lets a row shorter than the first be measured over the cells it has.
        for (int c = 0; c < columnCount() && c < static_cast<int>(block_->rows[r].size()); ++c) {
            const TableCellLook look = cellLook(r, c);
            // Cells with equal keys share one text layout, the costly step here. The control
            // character 0x1F parts the fields; without it, type "a" with text "bc" and type "ab"
            // with text "c" would give the same key.
            std::string key = look.blockType + '\x1f' + look.text;
            for (const auto& run : look.runs) {
                key += '\x1f' + std::to_string(run.end) + ':' +
                       std::to_string(run.style.text.fontWeight) + ':' +
                       std::to_string(run.style.text.fontSize) + run.style.text.fontFamily +
                       (run.style.text.italic ? "i" : "");
            }
            auto it = textSizes_.find(key);
            if (it == textSizes_.end()) {
                applyLook(layout, look, base);
                int w = 0;
                int h = 0;
                layout->get_pixel_size(w, h);
                it = textSizes_.emplace(std::move(key), std::make_pair(w, h)).first;
            }
            // A linked cell keeps a 6 px gap and the link's box after its text.
            const double link = look.link ? 6 + kLinkBox : 0;
            // A text 100 px wide asks for 100 + 16 + 1 = 117 px, or 151 with a link. The extra
            // pixel keeps the text short of the width at which drawGrid() would cut it with an
            // ellipsis.
            columnWidths_[c] = std::max(columnWidths_[c], it->second.first + link + 2 * kPadX + 1);
            rowHeights_[r] = std::max(rowHeights_[r], it->second.second + 2 * kPadY);
        }
    }
    // Positions once, so every cell rectangle is a lookup.
    columnX_.assign(columnCount() + 1, 0);
    // Both offset lists hold one entry more than there are cells, so index c is a cell's start and
    // c + 1 its end: widths 64 and 117 give 0, 64, 181. Rows start below the gutter at once, while
    // columns start at 0 because gridLeft() adds the gutter and the scroll.
    rowY_.assign(rowCount() + 1, kGutter);
    for (int c = 0; c < columnCount(); ++c) {
        columnX_[c + 1] = columnX_[c] + columnWidths_[c];
    }
    for (int r = 0; r < rowCount(); ++r) {
        rowY_[r + 1] = rowY_[r] + rowHeights_[r];
    }
    // A long-lived table forgets texts it no longer shows.
    if (textSizes_.size() > 4 * static_cast<std::size_t>(rowCount() * columnCount()) + 64) {
        // For 3 rows of 4 cells the limit is 4 * 12 + 64 = 112 texts. The widths and heights are
        // already taken over, so clearing costs only new layouts at the next measurement.
        textSizes_.clear();
    }
    measured_ = true;
}

// The first column's left edge in widget coordinates. Scrolling by 30 moves it 30 px left,
// possibly past the band's left edge, where drawGrid() clips and cellAt() finds nothing.
double InteractiveTable::gridLeft() const {
    return band().leftInset + kGutter - scrollX_;
}

void InteractiveTable::get_preferred_width_vfunc(int& minimum, int& natural) const {
    // A grid wider than its band scrolls inside it; the note never grows sideways. The text
    // view gives anchored children their minimum width and re-asks after it resized.
    auto host = host_.lock();
    const int content = host && host->contentWidth ? host->contentWidth() : 0;
    // The floor of 40 px also serves when there is no host to give a width.
    minimum = natural = std::max(40, content);
}

// The width plays no part: cells do not wrap, they are cut with an ellipsis. Rounding up keeps a
// fraction of a pixel from cutting off the bottom.
void InteractiveTable::get_preferred_height_vfunc(int& minimum, int& natural) const {
    measure();
    double grid = 0;
    for (double h : rowHeights_) {
        grid += h;
    }
    minimum = natural = static_cast<int>(std::ceil(kGutter + grid + kStrip));
}

void InteractiveTable::on_size_allocate(Gtk::Allocation& allocation) {
    Gtk::Fixed::on_size_allocate(allocation);
    // A wider band leaves less to scroll, so the offset is cut back before cell positions are
    // computed from it.
    scrollX_ = std::min(scrollX_, maxHorizontalOffset());
    // Gtk::Fixed gives a child its preferred size; the grid is stretched to the whole allocation
    // so that it draws and takes events everywhere in the table.
    grid_.size_allocate(Gdk::Rectangle(allocation.get_x(), allocation.get_y(),
                                       allocation.get_width(), allocation.get_height()));
    placeOverlays();
    // A new width folds the toolbar's tools anew, after this layout pass.
    if (session_ && allocation.get_width() != foldedWidth_) {
        // Changing widgets during an allocation would ask for another resize inside the running
        // one. The table may be gone when the idle callback runs; the weak pointer tells, and it
        // has to be checked before session_ is read through this.
        Glib::signal_idle().connect_once([this, alive = std::weak_ptr<bool>(alive_)] {
            if (!alive.expired() && session_) {
                updateToolbar();
            }
        });
    }
}

// In widget coordinates, cut to whole pixels and including the scroll, so x can lie outside the
// band. Callers need not measure first, but row and column must exist.
Gdk::Rectangle InteractiveTable::cellRect(int row, int column) const {
    measure();
    const double x = gridLeft() + columnX_[column];
    return {static_cast<int>(x), static_cast<int>(rowY_[row]),
            static_cast<int>(columnWidths_[column]), static_cast<int>(rowHeights_[row])};
}

// Derived from the first cell, so the handle scrolls sideways with the grid instead of staying at
// the band's edge.
Gdk::Rectangle InteractiveTable::rowHandleRect(int row) const {
    const auto cell = cellRect(row, 0);
    return {cell.get_x() - static_cast<int>(kGutter), cell.get_y(), static_cast<int>(kGutter),
            cell.get_height()};
}

Gdk::Rectangle InteractiveTable::columnHandleRect(int column) const {
    const auto cell = cellRect(0, column);
    return {cell.get_x(), 0, cell.get_width(), static_cast<int>(kGutter)};
}

// Edges count as inside on both sides, so a point on the line between two cells goes to the one
// scanned first, the upper or left one: with columns from 0 to 64 and 64 to 181, x = 64 is column
// 0.
std::optional<TableCellAddress> InteractiveTable::cellAt(double x, double y) const {
    const auto visible = band();
    if (x < visible.leftInset || x > visible.leftInset + visible.width) {
        return std::nullopt;  // scrolled out of the band
    }
    for (int r = 0; r < rowCount(); ++r) {
        for (int c = 0; c < columnCount(); ++c) {
            const auto rect = cellRect(r, c);
            if (x >= rect.get_x() && x <= rect.get_x() + rect.get_width() && y >= rect.get_y() &&
                y <= rect.get_y() + rect.get_height()) {
                return TableCellAddress{r, c};
            }
        }
    }
    return std::nullopt;
}

// Gives a target only over the link mark, not over the cell's text. The cell being edited and
// formula cells give none; with several links in one cell the first span counts.
std::optional<std::string> InteractiveTable::linkAt(double x, double y) const {
    const auto cell = cellAt(x, y);
    if (!cell || editingCell() == cell) {
        return std::nullopt;
    }
    const Block& node = *block_->rows[cell->row][cell->column];
    if (formulas::tableCellFormulaOf(node)) {
        return std::nullopt;
    }
    std::optional<std::string> link;
    for (const auto& span : node.text.spans) {
        if (span.attribution.kind == Attribution::Kind::Link) {
            link = span.attribution.value;
            break;
        }
    }
    if (!link) {
        return std::nullopt;
    }
    const auto rect = cellRect(cell->row, cell->column);
    // A 200 by 40 px cell at the origin has a 28 px box centred at 178, 20. With the 4 px margin
    // around it, the mark answers from x 160 to 196 and from y 2 to 38.
    const double w = std::clamp(rect.get_width() - 16.0, 0.0, kLinkBox);
    const double h = std::clamp(rect.get_height() - 12.0, 0.0, kLinkBox);
    const double cx = rect.get_x() + rect.get_width() - 8 - w / 2;
    const double cy = rect.get_y() + rect.get_height() / 2.0;
    if (w <= 0 || h <= 0 || std::abs(x - cx) > w / 2 + 4 || std::abs(y - cy) > h / 2 + 4) {
        return std::nullopt;
    }
    return link;
}

// What is painted later lies on top: cell fills and texts, lines, selection frame, handles, add
// strips and last the drop indicator. Colours come from the stylesheet's table style and the GTK
// theme.
bool InteractiveTable::drawGrid(const Cairo::RefPtr<Cairo::Context>& cr) {
    measure();
    auto style = get_style_context();
    const auto fg = style->get_color(Gtk::STATE_FLAG_NORMAL);
    const Rgba text{fg.get_red(), fg.get_green(), fg.get_blue(), fg.get_alpha()};
    const Rgba primary = colourOf(style, "theme_selected_bg_color", {0.21, 0.52, 0.89, 1});
    const auto tableStyle = stylesheet()->blockStyleForType("tableBlock").table;
    // Packed colours carry alpha in the top byte: 0x80FF0000 is red at about half opacity.
    auto rgbaOf = [](design::Argb argb) {
        return Rgba{((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0,
                    (argb & 0xFF) / 255.0, ((argb >> 24) & 0xFF) / 255.0};
    };
    // Without a style of its own the header gets a faint tint of the text colour, which suits
    // light and dark themes alike.
    const Rgba headerShade = tableStyle && tableStyle->headerRowBackground
                                 ? rgbaOf(*tableStyle->headerRowBackground)
                                 : Rgba{text.r, text.g, text.b, text.a * 0.06};
    const Rgba border =
        tableStyle ? rgbaOf(tableStyle->borderColor) : Rgba{text.r, text.g, text.b, text.a * 0.25};
    const int rows = rowCount();
    const int columns = columnCount();
    // The rectangles below need at least one cell to exist.
    if (rows == 0 || columns == 0) {
        return true;
    }
    const auto first = cellRect(0, 0);
    const auto last = cellRect(rows - 1, columns - 1);
    const double x0 = first.get_x();
    const double y0 = first.get_y();
    const double x1 = last.get_x() + last.get_width();
    const double y1 = last.get_y() + last.get_height();
    auto layout = grid_.create_pango_layout("");
    double clipX0 = 0;
    double clipY0 = 0;
    double clipX1 = 0;
    double clipY1 = 0;
    cr->get_clip_extents(clipX0, clipY0, clipX1, clipY1);
    const Pango::FontDescription baseFont = grid_.get_pango_context()->get_font_description();
    if (advanceFades(0)) {
        ensureFadeTicks();
    }
    const auto visible = band();
    // Drawn before the clip is set; what follows is confined to the band, so a scrolled grid
    // cannot paint beside it.
    drawScrollIndicator(cr);
    cr->rectangle(visible.leftInset, 0, visible.width, get_allocated_height());
    cr->clip();
    // Read again after clipping: the extents now cover the overlap of the band and the area being
    // repainted, which the row and column tests below use to skip cells.
    cr->get_clip_extents(clipX0, clipY0, clipX1, clipY1);
    for (int r = 0; r < rows; ++r) {
        if (rowY_[r + 1] < clipY0 || rowY_[r] > clipY1) {
            continue;  // outside what is being painted
        }
        for (int c = 0; c < columns; ++c) {
            const auto rect = cellRect(r, c);
            if (rect.get_x() + rect.get_width() < clipX0 || rect.get_x() > clipX1) {
                continue;
            }
            const bool selected = selection_ && formulas::rangeContains(*selection_, {r, c});
            // The selection tint replaces the header shade instead of lying over it; the stronger
            // value keeps the header row distinct within a selection.
            if (selected) {
                setSource(cr, primary, r == 0 ? 0.18 : 0.14);
            } else if (r == 0) {
                setSource(cr, headerShade, 1);
            }
            if (selected || r == 0) {
                cr->rectangle(rect.get_x(), rect.get_y(), rect.get_width(), rect.get_height());
                cr->fill();
            }
            // The entry over this cell is transparent, so drawing the text here too would show it
            // twice. The fill above is still wanted.
            if (editingCell() == TableCellAddress{r, c}) {
                continue;
            }
            const Block& cell = *block_->rows[r][c];
            const TableCellLook look = cellLook(r, c);
            applyLook(layout, look, baseFont);
            // Takes off the same padding and link room that measure() added; if the two drifted
            // apart, texts that should fit would end in an ellipsis.
            const double linkRoom = look.link ? 6 + kLinkBox : 0;
            layout->set_width(
                static_cast<int>((rect.get_width() - 2 * kPadX - linkRoom) * PANGO_SCALE));
            layout->set_ellipsize(Pango::ELLIPSIZE_END);
            // A missing, non-string or unknown value means left. contains() has to come first, as
            // operator[] on a const JSON object expects the key to exist.
            const std::string align =
                cell.metadata.contains("textAlign") && cell.metadata["textAlign"].is_string()
                    ? cell.metadata["textAlign"].get<std::string>()
                    : "left";
            layout->set_alignment(align == "center"  ? Pango::ALIGN_CENTER
                                  : align == "right" ? Pango::ALIGN_RIGHT
                                                     : Pango::ALIGN_LEFT);
            setSource(cr, text, 1);
            cr->move_to(rect.get_x() + kPadX, rect.get_y() + kPadY);
            layout->show_in_cairo_context(cr);
            if (look.link) {
                drawLinkMark(cr, rect, look.link->noteLink, primary);
            }
        }
    }
    // The border: outer edges and every row and column line.
    setSource(cr, border, 1);
    cr->set_line_width(1);
    for (int r = 0; r <= rows; ++r) {
        const double y = r < rows ? cellRect(r, 0).get_y() : y1;
        // Cairo centres a line on its coordinate. At 40.5 a 1 px line fills exactly the pixel row
        // from 40 to 41; at 40 it would blur over two.
        cr->move_to(x0, std::floor(y) + 0.5);
        cr->line_to(x1, std::floor(y) + 0.5);
    }
    for (int c = 0; c <= columns; ++c) {
        const double x = c < columns ? cellRect(0, c).get_x() : x1;
        cr->move_to(std::floor(x) + 0.5, y0);
        cr->line_to(std::floor(x) + 0.5, y1);
    }
    cr->stroke();
    // One 2 px frame around the selected range.
    if (selection_) {
        const auto a = cellRect(selection_->minRow(), selection_->minColumn());
        const auto b = cellRect(selection_->maxRow(), selection_->maxColumn());
        setSource(cr, primary, 1);
        cr->set_line_width(2);
        // The inset of 1 px keeps the whole 2 px line inside the range: from x 10 with width 100
        // the path runs from 11 to 109 and the line covers 10 to 110.
        cr->rectangle(a.get_x() + 1, a.get_y() + 1, b.get_x() + b.get_width() - a.get_x() - 2,
                      b.get_y() + b.get_height() - a.get_y() - 2);
        cr->stroke();
    }
    // Handles: the dragged or selected block, else the hovered one.
    auto drawHandle = [&](double x, double y, double w, double h, double alpha) {
        setSource(cr, primary, alpha);
        roundedRect(cr, x, y, w, h, 12);
        cr->fill();
        cr->set_source_rgba(1, 1, 1, alpha);
        // Three dots, 5 px apart along the longer side: a handle 80 by 14 px at the origin has
        // them at x 35, 40 and 45, all at y 7.
        for (int i = -1; i <= 1; ++i) {
            cr->arc(x + w / 2 + (w > h ? i * 5 : 0), y + h / 2 + (w > h ? 0 : i * 5), 1.5, 0,
                    2 * M_PI);
            cr->fill();
        }
    };
    const bool wholeRows = selection_ && formulas::rangeIsWholeRows(*selection_, columns);
    const bool wholeColumns = selection_ && formulas::rangeIsWholeColumns(*selection_, rows);
    for (int r = 0; r < rows; ++r) {
        const double alpha = rowHandleOpacity(r);
        if (alpha > 0) {
            const auto rect = rowHandleRect(r);
            // The first row of a whole-row selection carries one handle for the block: with rows 2
            // to 4 selected the span is 3 and the handle ends with row 4. The column handles work
            // the same way.
            const int span = wholeRows && selection_->minRow() == r ? selection_->rowCount() : 1;
            const auto end = cellRect(r + span - 1, 0);
            drawHandle(rect.get_x() + 4, rect.get_y() + 2, 14,
                       end.get_y() + end.get_height() - rect.get_y() - 4, alpha);
        }
    }
    for (int c = 0; c < columns; ++c) {
        const double alpha = columnHandleOpacity(c);
        if (alpha > 0) {
            const auto rect = columnHandleRect(c);
            const int span =
                wholeColumns && selection_->minColumn() == c ? selection_->columnCount() : 1;
            const auto end = cellRect(0, c + span - 1);
            drawHandle(rect.get_x() + 2, 8, end.get_x() + end.get_width() - rect.get_x() - 4, 14,
                       alpha);
        }
    }
    // The add strips, while hovered.
    auto drawStrip = [&](const Gdk::Rectangle& strip, bool row, double alpha) {
        // The strip functions return an empty rectangle when there is nothing to show.
        if (strip.get_width() <= 0 || strip.get_height() <= 0 || alpha <= 0) {
            return;
        }
        // Leaves a 2 px gap to the grid, on top for the row strip and on the left for the column
        // strip.
        const double x = strip.get_x() + (row ? 0 : 2);
        const double y = strip.get_y() + (row ? 2 : 0);
        const double w = strip.get_width() - (row ? 0 : 2);
        const double h = strip.get_height() - (row ? 2 : 0);
        setSource(cr, text, 0.06 * alpha);
        roundedRect(cr, x, y, w, h, 3);
        // Keeps the path, so the outline follows the same shape.
        cr->fill_preserve();
        setSource(cr, text, 0.3 * alpha);
        cr->set_line_width(1);
        cr->stroke();
        setSource(cr, text, 0.7 * alpha);
        const double cx = x + w / 2;
        const double cy = y + h / 2;
        cr->move_to(cx - 5, cy);
        cr->line_to(cx + 5, cy);
        cr->move_to(cx, cy - 5);
        cr->line_to(cx, cy + 5);
        cr->stroke();
    };
    drawStrip(addRowStrip(), true, addRowFade_);
    drawStrip(addColumnStrip(), false, addColumnFade_);
    // The drop indicator of a running handle drag.
    if (handleDrag_ && handleDrag_->target) {
        setSource(cr, primary, 1);
        // The target is a boundary, not a cell: in a table of 3 rows, 0 is the top edge and 3 the
        // bottom edge, which has no cell to ask and so uses y1.
        const int t = *handleDrag_->target;
        if (handleDrag_->kind == DragKind::row) {
            const double y = t < rows ? cellRect(t, 0).get_y() : y1;
            roundedRect(cr, x0, y - 1.5, x1 - x0, 3, 999);
        } else {
            const double x = t < columns ? cellRect(0, t).get_x() : x1;
            roundedRect(cr, x - 1.5, y0, 3, y1 - y0, 999);
        }
        cr->fill();
    }
    return true;
}

// An empty result means no tooltip. The strips are tested first because the column strip can lie
// over cells when the grid is wider than its band.
std::string InteractiveTable::tooltipAt(double x, double y) const {
    // Here the right and bottom edges are outside, and an empty rectangle matches nothing.
    auto inside = [x, y](const Gdk::Rectangle& r) {
        return r.get_width() > 0 && x >= r.get_x() && x < r.get_x() + r.get_width() &&
               y >= r.get_y() && y < r.get_y() + r.get_height();
    };
    if (inside(addRowStrip())) {
        return "Add row to the bottom";
    }
    if (inside(addColumnStrip())) {
        return "Add column to the right";
    }
    // A drag handle, while it shows.
    if (rowCount() > 0 && columnCount() > 0) {
        for (int r = 0; r < rowCount(); ++r) {
            if (rowHandleOpacity(r) > 0 && inside(rowHandleRect(r))) {
                return "Drag selected rows";
            }
        }
        for (int c = 0; c < columnCount(); ++c) {
            if (columnHandleOpacity(c) > 0 && inside(columnHandleRect(c))) {
                return "Drag selected columns";
            }
        }
    }
    const auto cell = cellAt(x, y);
    if (!cell || editingCell() == cell) {
        return {};
    }
    return cellLook(cell->row, cell->column).tooltip;
}

// Spans only the visible part of the grid and ends kStrip before the band's right edge, the place
// the column strip may take. The result is empty without cells or when the scroll leaves no
// visible part.
Gdk::Rectangle InteractiveTable::addRowStrip() const {
    if (rowCount() == 0 || columnCount() == 0) {
        return {};
    }
    const auto first = cellRect(0, 0);
    const auto last = cellRect(rowCount() - 1, columnCount() - 1);
    const auto visible = band();
    const int right = static_cast<int>(visible.leftInset + visible.width - kStrip);
    const int left = std::max<int>(first.get_x(), static_cast<int>(visible.leftInset));
    const int end = std::min(last.get_x() + last.get_width(), right);
    if (end <= left) {
        return {};
    }
    return {left, last.get_y() + last.get_height(), end - left, static_cast<int>(kStrip)};
}

// Follows the last column, but starts no later than kStrip before the band's right edge, so it
// stays in view while the grid is wider: with a grid ending at 900 in a band ending at 600, it
// starts at 600 - kStrip.
Gdk::Rectangle InteractiveTable::addColumnStrip() const {
    if (rowCount() == 0 || columnCount() == 0) {
        return {};
    }
    const auto first = cellRect(0, 0);
    const auto last = cellRect(rowCount() - 1, columnCount() - 1);
    const auto visible = band();
    const int right = static_cast<int>(visible.leftInset + visible.width - kStrip);
    return {std::min(last.get_x() + last.get_width(), right), first.get_y(),
            static_cast<int>(kStrip), last.get_y() + last.get_height() - first.get_y()};
}

// Positions come from cellRect(), so this has to run again after the cells move, as
// on_size_allocate() does after it adjusts the scroll.
void InteractiveTable::placeOverlays() {
    const auto cell = editingCell();
    if (!cell || !field_.get_visible()) {
        return;
    }
    const auto rect = cellRect(cell->row, cell->column);
    // Two pixels in on each side leave the selection frame uncovered: a 100 by 30 px cell gets a
    // 96 by 26 px entry.
    field_.set_size_request(rect.get_width() - 4, rect.get_height() - 4);
    move(field_, rect.get_x() + 2, rect.get_y() + 2);
    if (bar_->get_visible()) {
        int minimum = 0;
        int natural = 0;
        bar_->get_preferred_width(minimum, natural);
        const double w = std::clamp<double>(natural, 0, 360);
        const double stackWidth = get_allocated_width();
        // Centred under the cell and kept 8 px from both sides: a 360 px bar for a cell centred at
        // 50 would start at -130 and is moved to 8. In a table too narrow for the bar the inner
        // max holds the upper bound at 8, since std::clamp needs it not to be below the lower one.
        const double left = std::clamp(rect.get_x() + rect.get_width() / 2.0 - w / 2, 8.0,
                                       std::max(8.0, stackWidth - w - 8));
        move(*bar_, static_cast<int>(left), rect.get_y() + rect.get_height() + 8);
    }
}

}  // namespace kestrova::thought_editor::view
