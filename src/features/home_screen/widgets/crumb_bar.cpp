/*
 * Shows a folder path as chips that wrap onto further lines, and turns clicks and drops on them
 * into calls to the bar's actions. CrumbBar::setCrumbs discards the old chips and builds new ones,
 * WrapRow places them, and each CrumbChip handles its own look, presses and drags. A chip asks for
 * the dragged data while it hovers and passes it to CrumbBar::dropAction, whose answer both lights
 * the chip and is the action run on a drop. Selecting or moving can rebuild the bar and destroy
 * the chip, so actions run from an idle callback that holds copies and never the chip.
 */
#include "features/home_screen/widgets/crumb_bar.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "design/theme/theme_css.h"
#include "design/widgets/cairo_effects.h"
#include "design/widgets/theme_runtime.h"
#include "features/home_screen/services/home_moves.h"
#include "features/home_screen/widgets/note_drag.h"
#include "notes/logic/river_colors.h"

namespace kestrova::home {

namespace {

constexpr int kChipGap = 4;
constexpr int kLineGap = 6;
constexpr int kChipPadX = 10;
constexpr int kChipPadY = 4;

// Colours and text style of a chip in one state, worked out afresh for each restyle and each draw.
// Without pill, fillUnder and border keep their zero values and on_draw does not use them.
struct ChipLook {
    bool pill = false;
    design::Argb fillUnder = 0;  // the surface the accent lies over (pills)
    design::Argb fill = 0;
    design::Argb border = 0;
    design::Argb ink = 0;
    double inkOpacity = 1;
    const char* weight = "normal";
};

ChipLook lookOf(design::Argb accent, bool current, bool highlighted) {
    const design::AppThemeData& theme = design::ThemeRuntime::instance().drawn();
    const auto& scheme = theme.scheme;
    ChipLook look;
    if (theme.ink) {
        // Ink themes: plain text on the page, filled only under a drag.
        const design::InkTokens& ink = *theme.ink;
        look.fill = highlighted ? ink.hairline : design::kTransparent;
        look.ink = current || highlighted ? ink.textPrimary : ink.textTertiary;
        look.weight = current ? "semibold" : "medium";
        return look;
    }
    look.pill = true;
    look.fillUnder = design::withOpacity(scheme.surface, current || highlighted ? 0.78 : 0.74);
    // For the fill, current wins over highlighted; for the border it is the other way round. The
    // current chip under an accepted drag thus has the 0.18 accent fill with the 0.58 primary
    // border.
    look.fill = design::withOpacity(accent, current ? 0.18 : highlighted ? 0.14 : 0.09);
    look.border = highlighted ? design::withOpacity(scheme.primary, 0.58)
                              : design::withOpacity(accent, current ? 0.34 : 0.16);
    look.ink = scheme.onSurface;
    look.inkOpacity = current || highlighted ? 0.92 : 0.76;
    look.weight = current ? "bold" : "semibold";
    return look;
}

}  // namespace

// ---- WrapRow ----

WrapRow::WrapRow(int spacing, int lineSpacing) : spacing_(spacing), lineSpacing_(lineSpacing) {
    // Without a window of its own the row shares its parent's coordinates, which is why
    // on_size_allocate adds the allocation's origin to each box.
    set_has_window(false);
    set_redraw_on_allocate(false);
}

WrapRow::~WrapRow() {
    // Each remove shrinks children_ through on_remove, which ends the loop. No child is left
    // pointing at a parent that is gone.
    while (!children_.empty()) {
        remove(*children_.back());
    }
}

void WrapRow::append(Gtk::Widget& child) {
    add(child);
}

void WrapRow::on_add(Gtk::Widget* child) {
    children_.push_back(child);
    child->set_parent(*this);
    queue_resize();
}

void WrapRow::on_remove(Gtk::Widget* child) {
    const auto it = std::find(children_.begin(), children_.end(), child);
    if (it == children_.end()) {
        return;
    }
    // Read before unparent, which may drop the last reference to a managed child. A hidden child
    // took no space, so its removal needs no new layout.
    const bool visible = child->get_visible();
    child->unparent();
    children_.erase(it);
    if (visible) {
        queue_resize();
    }
}

void WrapRow::forall_vfunc(gboolean, GtkCallback callback, gpointer data) {
    // A copy: the callback may remove the child it is given.
    const std::vector<Gtk::Widget*> children = children_;
    for (Gtk::Widget* child : children) {
        callback(child->gobj(), data);
    }
}

GType WrapRow::child_type_vfunc() const {
    return Gtk::Widget::get_type();
}

Gtk::SizeRequestMode WrapRow::get_request_mode_vfunc() const {
    return Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH;
}

// The minimum is the widest single child, since every child can have a line to itself. The natural
// width is everything on one line: children of 40, 60 and 50 with a spacing of 4 give 158.
void WrapRow::get_preferred_width_vfunc(int& minimum, int& natural) const {
    minimum = 0;
    natural = 0;
    bool first = true;
    for (const Gtk::Widget* child : children_) {
        if (!child->get_visible()) {
            continue;
        }
        int min = 0;
        int nat = 0;
        child->get_preferred_width(min, nat);
        minimum = std::max(minimum, min);
        natural += nat + (first ? 0 : spacing_);
        first = false;
    }
}

void WrapRow::get_preferred_width_for_height_vfunc(int, int& minimum, int& natural) const {
    get_preferred_width_vfunc(minimum, natural);
}

// Breaks the visible children into lines and returns the total height; with boxes it also records
// each position. Measuring and allocating share this code, so the height asked for matches the one
// used. With width 100, spacing 4 and line spacing 6, children of 40, 50 and 30, each 20 high, put
// two on the first line (40 + 4 + 50 = 94) and the third at y 26, which gives a height of 46.
int WrapRow::layout(int width, std::vector<Gdk::Rectangle>* boxes) const {
    int x = 0;
    int y = 0;
    int lineHeight = 0;
    std::vector<std::pair<std::size_t, Gdk::Rectangle>> line;
    // Centres the line's children on its height.
    auto closeLine = [&] {
        // A line's height is known only once its last child is measured, so y is set here. A child
        // 16 high in a line of 20 sits 2 lower than the line's top.
        if (boxes != nullptr) {
            for (auto& [index, box] : line) {
                box.set_y(y + (lineHeight - box.get_height()) / 2);
                (*boxes)[index] = box;
            }
        }
        line.clear();
    };
    if (boxes != nullptr) {
        // Hidden children get an empty box too, so that an index means the same child in boxes and
        // in children_.
        boxes->assign(children_.size(), Gdk::Rectangle(0, 0, 0, 0));
    }
    for (std::size_t i = 0; i < children_.size(); ++i) {
        const Gtk::Widget* child = children_[i];
        if (!child->get_visible()) {
            continue;
        }
        int min = 0;
        int nat = 0;
        child->get_preferred_width(min, nat);
        // The natural width is cut to the width available but never below the minimum: natural 200
        // and minimum 30 in a width of 120 give 120, while a minimum of 150 would stick out.
        const int w = std::max(min, std::min(nat, width));
        // The first child of a line is never wrapped, so one that is too wide does not leave an
        // empty line above it.
        if (!line.empty() && x + spacing_ + w > width) {
            closeLine();
            y += lineHeight + lineSpacing_;
            x = 0;
            lineHeight = 0;
        } else if (!line.empty()) {
            x += spacing_;
        }
        int minH = 0;
        int natH = 0;
        child->get_preferred_height_for_width(w, minH, natH);
        line.emplace_back(i, Gdk::Rectangle(x, 0, w, natH));
        lineHeight = std::max(lineHeight, natH);
        x += w;
    }
    closeLine();
    return y + lineHeight;
}

void WrapRow::get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const {
    minimum = natural = layout(width, nullptr);
}

void WrapRow::get_preferred_height_vfunc(int& minimum, int& natural) const {
    int min = 0;
    int nat = 0;
    get_preferred_width_vfunc(min, nat);
    // With no width given, the height is worked out for the natural width, where the children
    // normally fit on one line.
    minimum = natural = layout(nat, nullptr);
}

void WrapRow::on_size_allocate(Gtk::Allocation& allocation) {
    set_allocation(allocation);
    std::vector<Gdk::Rectangle> boxes;
    layout(allocation.get_width(), &boxes);
    for (std::size_t i = 0; i < children_.size(); ++i) {
        if (!children_[i]->get_visible()) {
            continue;
        }
        Gtk::Allocation a(allocation.get_x() + boxes[i].get_x(),
                          allocation.get_y() + boxes[i].get_y(), boxes[i].get_width(),
                          boxes[i].get_height());
        children_[i]->size_allocate(a);
    }
}

// ---- CrumbChip ----

CrumbChip::CrumbChip(CrumbBar& bar, std::optional<std::int64_t> riverId, const std::string& label,
                     design::Argb accent, bool current)
    : bar_(bar), riverId_(riverId), text_(label), accent_(accent), current_(current) {
    set_name(riverId ? "crumb-" + std::to_string(*riverId) : "crumb-home");
    // The event box only catches input here; the chip's background is painted by on_draw.
    set_visible_window(false);
    set_app_paintable(true);
    add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::LEAVE_NOTIFY_MASK);
    box_.set_margin_start(kChipPadX);
    box_.set_margin_end(kChipPadX);
    box_.set_margin_top(kChipPadY);
    box_.set_margin_bottom(kChipPadY);
    if (!riverId) {
        icon_.set_from_icon_name("go-home-symbolic", Gtk::ICON_SIZE_MENU);
        icon_.set_pixel_size(14);
        box_.pack_start(icon_, Gtk::PACK_SHRINK);
    }
    label_.set_ellipsize(Pango::ELLIPSIZE_END);
    label_.set_single_line_mode(true);
    label_.set_xalign(0);
    box_.pack_start(label_, Gtk::PACK_EXPAND_WIDGET);
    add(box_);
    restyle();
    get_accessible()->set_name(label);
    set_tooltip_text(label);

    signal_button_press_event().connect([this](GdkEventButton* e) {
        // GTK reports a double click with an extra event of another type besides the normal
        // presses. It is swallowed here so that it does not start the long-press timer again.
        if (e->type != GDK_BUTTON_PRESS) {
            return true;
        }
        // The Home chip has no details, so a right click on it is consumed without effect.
        if (e->button == 3) {
            if (riverId_) {
                openDetails();
            }
            return true;
        }
        if (e->button != 1) {
            return false;
        }
        pressed_ = true;
        longPressed_ = false;
        // A new press drops the timer of an earlier one. Only chips with a river start another, as
        // Home has nothing to open.
        longPress_.disconnect();
        if (riverId_) {
            longPress_ = Glib::signal_timeout().connect(
                [this] {
                    // Clearing pressed_ as well keeps the release that follows from counting as a
                    // tap. Returning false makes the timer fire once only.
                    longPressed_ = true;
                    pressed_ = false;
                    openDetails();
                    return false;
                },
                kLongPressMs);
        }
        return true;
    });
    signal_button_release_event().connect([this](GdkEventButton* e) {
        if (e->button != 1) {
            return false;
        }
        longPress_.disconnect();
        // Letting go outside the chip cancels the tap.
        const bool inside =
            e->x >= 0 && e->y >= 0 && e->x < get_allocated_width() && e->y < get_allocated_height();
        if (pressed_ && !longPressed_ && inside) {
            tap();
        }
        pressed_ = false;
        return true;
    });

    // Drops: the payload is looked at while it hovers, so only a drag the chip takes lights it.
    drag_dest_set(noteAndFolderDragTargets(), Gtk::DestDefaults(0), Gdk::ACTION_MOVE);
    // The destination is set without default flags, so GTK neither answers the motion nor asks for
    // the data by itself; these handlers have to do both.
    signal_drag_motion().connect(sigc::mem_fun(*this, &CrumbChip::dragMotion), false);
    signal_drag_leave().connect([this](const Glib::RefPtr<Gdk::DragContext>&, guint) {
        // GTK also sends a leave just before the drop, so only the hover state is reset here and
        // dropping_ is left to the drop handler.
        peeked_ = false;
        setHighlighted(false);
    });
    signal_drag_drop().connect(
        [this](const Glib::RefPtr<Gdk::DragContext>& context, int, int, guint time) {
            // Set first: the data may come within the ask, and the drop is done then.
            dropping_ = true;
            if (!askForCarried(*this, context, time)) {
                dropping_ = false;
                return false;
            }
            return true;
        },
        false);
    signal_drag_data_received().connect([this](const Glib::RefPtr<Gdk::DragContext>& context, int,
                                               int, const Gtk::SelectionData& data, guint,
                                               guint time) { dataReceived(context, data, time); });
    show_all();
}

CrumbChip::~CrumbChip() {
    // The timeout's callback holds this chip, so it must not fire after the chip is gone.
    longPress_.disconnect();
}

void CrumbChip::get_preferred_width_vfunc(int& minimum, int& natural) const {
    Gtk::EventBox::get_preferred_width_vfunc(minimum, natural);
    // Capping both values keeps the minimum at or below the natural width; a longer label is
    // ellipsized.
    minimum = std::min(minimum, CrumbBar::kMaxChipWidth);
    natural = std::min(natural, CrumbBar::kMaxChipWidth);
}

// Writes the label's markup for the present state. The ink's own alpha and the look's opacity are
// multiplied into one percentage: opacity 0.76 with alpha 255 gives 76%, with alpha 128 it gives
// 38%. The name is escaped because a character such as & would otherwise break the markup.
void CrumbChip::restyle() {
    const ChipLook look = lookOf(accent_, current_, highlighted_);
    char alpha[8];
    std::snprintf(
        alpha, sizeof alpha, "%d%%",
        static_cast<int>(std::lround(look.inkOpacity * 100 * design::alphaOf(look.ink) / 255.0)));
    label_.set_markup("<span foreground=\"" + design::hexColor(look.ink) + "\" fgalpha=\"" + alpha +
                      "\" weight=\"" + look.weight + "\">" + Glib::Markup::escape_text(text_) +
                      "</span>");
    icon_.set_opacity(look.inkOpacity);
    queue_draw();
}

bool CrumbChip::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    const ChipLook look = lookOf(accent_, current_, highlighted_);
    const double w = get_allocated_width();
    const double h = get_allocated_height();
    // Half the height as radius gives the pill fully round ends.
    const double radius = look.pill ? h / 2 : 8;
    if (look.pill) {
        design::cairo::roundedRect(cr, 0.5, 0.5, w - 1, h - 1, radius);
        // The surface colour goes down first and the thin accent over it, so the text has a
        // steadier ground than whatever lies behind the bar.
        design::cairo::setColor(cr, look.fillUnder);
        cr->fill_preserve();
        design::cairo::setColor(cr, look.fill);
        cr->fill_preserve();
        cr->set_line_width(1);
        design::cairo::setColor(cr, look.border);
        cr->stroke();
    } else if (design::alphaOf(look.fill) > 0) {
        design::cairo::roundedRect(cr, 0, 0, w, h, radius);
        design::cairo::setColor(cr, look.fill);
        cr->fill();
    }
    // Draws the icon and label last, above the painted background.
    return Gtk::EventBox::on_draw(cr);
}

void CrumbChip::setHighlighted(bool on) {
    if (highlighted_ != on) {
        highlighted_ = on;
        restyle();
    }
}

// The current chip opens its river's details and any other chip is selected, with an empty id for
// Home. When Home is the current chip, a tap does nothing.
void CrumbChip::tap() {
    // After the click: selecting rebuilds the bar and this chip with it.
    auto select = bar_.actions_.select;
    auto details = bar_.actions_.details;
    const auto riverId = riverId_;
    const bool current = current_;
    Glib::signal_idle().connect_once([select, details, riverId, current] {
        if (current && riverId && details) {
            details(*riverId);
        } else if (!current && select) {
            select(riverId);
        }
    });
}

void CrumbChip::openDetails() {
    auto details = bar_.actions_.details;
    const auto riverId = riverId_;
    if (!riverId || !details) {
        return;
    }
    Glib::signal_idle().connect_once([details, riverId] { details(*riverId); });
}

// The first motion only asks for the data and leaves the reply to the drag to dataReceived. Later
// motions answer from accepts_ without asking again, until a leave or a drop clears peeked_.
bool CrumbChip::dragMotion(const Glib::RefPtr<Gdk::DragContext>& context, int, int, guint time) {
    if (!peeked_) {
        accepts_ = false;
        peeked_ = true;  // first: the data may come within the ask
        if (!askForCarried(*this, context, time)) {
            // Cleared again so that the next motion makes a new attempt.
            peeked_ = false;
            context->drag_refuse(time);
            return false;
        }
        return true;
    }
    context->drag_status(accepts_ ? Gdk::ACTION_MOVE : Gdk::DragAction(0), time);
    return true;
}

// Serves both the look during hover and the real drop, told apart by dropping_. An empty action
// means that the chip does not take what is carried.
void CrumbChip::dataReceived(const Glib::RefPtr<Gdk::DragContext>& context,
                             const Gtk::SelectionData& data, guint time) {
    const std::function<void()> action =
        bar_.dropAction(riverId_, noteDragIds(data), folderDragId(data));
    if (dropping_) {
        dropping_ = false;
        peeked_ = false;
        setHighlighted(false);
        // The source is told of success only if there is an action to run. The second argument is
        // false, so it is not asked to delete its data.
        context->drag_finish(static_cast<bool>(action), false, time);
        if (action) {
            // After this handler: the move rebuilds the bar and this chip.
            Glib::signal_idle().connect_once(action);
        }
        return;
    }
    accepts_ = static_cast<bool>(action);
    setHighlighted(accepts_);
    context->drag_status(accepts_ ? Gdk::ACTION_MOVE : Gdk::DragAction(0), time);
}

// ---- CrumbBar ----

CrumbBar::CrumbBar(CrumbActions actions)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL),
      actions_(std::move(actions)),
      row_(kChipGap, kLineGap) {
    set_name(kName);
    set_margin_start(10);
    set_margin_end(10);
    set_margin_bottom(10);
    // setCrumbs alone decides whether the bar is visible, so a show_all from outside must not
    // reveal it. For the same reason the row is shown explicitly below.
    set_no_show_all(true);
    pack_start(row_, Gtk::PACK_EXPAND_WIDGET);
    row_.show();
    // Colours are read as the chips draw; a new theme restyles their labels.
    design::ThemeRuntime::instance().signalChanged().connect(sigc::track_obj(
        [this] {
            // chips_ holds the chevrons too, and the cast passes over them. track_obj ends the
            // connection when the bar is destroyed.
            for (auto& chip : chips_) {
                if (auto* c = dynamic_cast<CrumbChip*>(chip.get())) {
                    c->restyle();
                }
            }
        },
        *this));
}

CrumbBar::~CrumbBar() {
    clear();
}

// chips_ owns the widgets and row_ only holds them as children, so they are taken out of the row
// before they are destroyed.
void CrumbBar::clear() {
    for (auto& chip : chips_) {
        row_.remove(*chip);
    }
    chips_.clear();
}

// An empty id finds the Home chip; the chevrons are skipped by the cast. The pointer is good only
// until the next setCrumbs.
CrumbChip* CrumbBar::chipFor(std::optional<std::int64_t> riverId) {
    for (auto& widget : chips_) {
        if (auto* chip = dynamic_cast<CrumbChip*>(widget.get());
            chip != nullptr && chip->riverId() == riverId) {
            return chip;
        }
    }
    return nullptr;
}

// Returns what a drop on this chip would do, or an empty function if the chip refuses it. Note ids
// take precedence over a folder id. The result holds copies of the callback and the ids, so it can
// run after the bar has been rebuilt.
std::function<void()> CrumbBar::dropAction(std::optional<std::int64_t> chipRiver,
                                           const std::vector<std::int64_t>& noteIds,
                                           std::int64_t folderId) const {
    static const std::vector<db::River> none;
    const std::vector<db::River>& folders = folders_ ? *folders_ : none;
    if (!noteIds.empty()) {
        if (!dropMovesAnyNote(noteIds, actions_.noteFolder, chipRiver) || !actions_.drop) {
            return nullptr;
        }
        return [drop = actions_.drop, noteIds, chipRiver] { drop(noteIds, chipRiver); };
    }
    // An id of zero or less counts as no folder carried.
    if (folderId > 0 && actions_.moveFolder) {
        // A chip with a river is checked against the folder list as a new parent; the Home chip
        // has its own rule.
        const bool takes = chipRiver ? canMoveRiverInto(folderId, folders, *chipRiver)
                                     : homeCrumbAcceptsFolder(folders, folderId);
        if (!takes) {
            return nullptr;
        }
        return [move = actions_.moveFolder, folderId, chipRiver] { move(folderId, chipRiver); };
    }
    return nullptr;
}

void CrumbBar::setCrumbs(const FolderCrumbs& crumbs, bool shown,
                         std::shared_ptr<const std::vector<db::River>> folders) {
    clear();
    // Kept for dropAction, which checks folder moves against it. The rivers in crumbs.chain are
    // read further down, after the previous list may have been released, so they must not depend
    // on that one.
    folders_ = std::move(folders);
    set_visible(shown);
    if (!shown) {
        return;
    }
    struct Entry {
        std::optional<std::int64_t> riverId;
        std::string label;
        design::Argb accent;
    };
    std::vector<Entry> entries;
    // Home stands in front only if the chain reaches the top.
    if (crumbs.reachesTop) {
        entries.push_back(
            {std::nullopt, "Home", design::ThemeRuntime::instance().drawn().scheme.primary});
    }
    for (const db::River* r : crumbs.chain) {
        entries.push_back({r->id, r->name, riverDisplayColor(r->id, r->colorValue)});
    }
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (i > 0) {
            auto chevron = std::make_unique<Gtk::Image>();
            chevron->set_from_icon_name("go-next-symbolic", Gtk::ICON_SIZE_MENU);
            chevron->set_pixel_size(18);
            chevron->set_opacity(0.42);
            row_.append(*chevron);
            chevron->show();
            chips_.push_back(std::move(chevron));
        }
        // The last entry is the current one. A chain of two rivers that reaches the top gives Home
        // and both rivers with the second current, and chips_ then holds five widgets, two of them
        // chevrons.
        const bool current = i + 1 == entries.size();
        auto chip = std::make_unique<CrumbChip>(*this, entries[i].riverId, entries[i].label,
                                                entries[i].accent, current);
        row_.append(*chip);
        chips_.push_back(std::move(chip));
    }
}

}  // namespace kestrova::home
