/*
 * Turns the folders, the current destination and the open or closed state into a flat list of
 * rows, each in its own revealer, and replaces the whole stack when one of them is set or changed.
 * A click goes from a row to tap or toggle, which update the state, rebuild, and leave the
 * scrolling to an idle callback. The lists rows_, views_ and shells_ run in step by index. A
 * rebuild can happen inside a click on a row it replaces, so old widgets wait in the retired lists
 * until idle. Idle callbacks hold a weak token that expires with the picker.
 */
#include "features/home_screen/widgets/river_destination_picker.h"

#include <gtkmm/button.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "design/motion/easing.h"
#include "design/widgets/cairo_effects.h"
#include "design/widgets/theme_runtime.h"

namespace kestrova::home {

namespace {

// Pixels per tree level. A row with two guides gets a guide area of 2 * 14 + 4 = 32; one without
// guides still gets 4.
constexpr int kIndent = 14;
// Used both for rows sliding in and for the scroll after an opening, so the two end together;
// kRevealMs times a scroll that opens nothing.
constexpr int kOpenRevealMs = 220;
constexpr double kRevealMs = 180;

Glib::RefPtr<Gtk::CssProvider> pickerCss() {
    static const Glib::RefPtr<Gtk::CssProvider> css = [] {
        auto provider = Gtk::CssProvider::create();
        provider->load_from_data(
            ".kv-destination-row { border-radius: 6px; }\n"
            ".kv-destination-row.kv-selected { background-color: alpha(currentColor, 0.12); }\n"
            "button.kv-disclosure { min-height: 20px; min-width: 20px; padding: 0; margin: 0; }\n");
        return provider;
    }();
    return css;
}

// A provider added to one widget's style context does not reach its children, so the row and its
// disclosure button each need this call.
void styled(Gtk::Widget& widget) {
    widget.get_style_context()->add_provider(pickerCss(), GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

Gdk::RGBA textColorOf(Gtk::Widget& widget) {
    return widget.get_style_context()->get_color(widget.get_state_flags());
}

}  // namespace

// One row: the indent guides, the icon (a dot in the folder's colour, or the home icon), the name,
// and the disclosure button of a folder with sub-folders.
class RiverDestinationPicker::RowView : public Gtk::Box {
  public:
    RowView(RiverDestinationPicker& owner, const DestinationRow& row)
        : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0), owner_(owner), row_(row) {
        set_name(row.riverId ? "destination-folder-" + std::to_string(*row.riverId)
                             : "destination-home");
        get_style_context()->add_class("kv-destination-row");
        if (row.selected) {
            get_style_context()->add_class("kv-selected");
        }
        styled(*this);
        const int levels = static_cast<int>(row.guideColors.size());
        guides_.set_size_request(levels * kIndent + 4, -1);
        // Reads row_, not the constructor's argument, which refers to an element of rows_ that the
        // next rebuild replaces.
        guides_.signal_draw().connect([this](const Cairo::RefPtr<Cairo::Context>& cr) {
            const Gdk::RGBA text = textColorOf(guides_);
            const double h = guides_.get_allocated_height();
            for (std::size_t i = 0; i < row_.guideColors.size(); ++i) {
                // The half pixel centres a line of width 1 on a pixel column, which keeps it
                // sharp: guide 0 is drawn at 7.5, guide 1 at 21.5.
                const double x = static_cast<double>(i) * kIndent + kIndent / 2.0 + 0.5;
                // A level without a colour of its own falls back to the text colour, read at each
                // draw so it follows the theme.
                if (const auto c = row_.guideColors[i]) {
                    design::cairo::setColor(cr, design::withOpacity(*c, 0.55));
                } else {
                    cr->set_source_rgba(text.get_red(), text.get_green(), text.get_blue(), 0.35);
                }
                cr->set_line_width(1);
                cr->move_to(x, 0);
                cr->line_to(x, h);
                cr->stroke();
            }
            return true;
        });
        pack_start(guides_, Gtk::PACK_SHRINK);

        auto* content = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
        content->set_margin_start(8);
        content->set_margin_end(8);
        content->set_margin_top(6);
        content->set_margin_bottom(6);
        if (row.riverId) {
            dot_.set_size_request(18, 18);
            dot_.set_valign(Gtk::ALIGN_CENTER);
            dot_.signal_draw().connect(
                [color = row.color](const Cairo::RefPtr<Cairo::Context>& cr) {
                    cr->arc(9, 9, 4, 0, 2 * M_PI);
                    design::cairo::setColor(cr, color);
                    cr->fill();
                    return true;
                });
            content->pack_start(dot_, Gtk::PACK_SHRINK);
        } else {
            auto* icon = Gtk::make_managed<Gtk::Image>();
            icon->set_from_icon_name("go-home-symbolic", Gtk::ICON_SIZE_MENU);
            content->pack_start(*icon, Gtk::PACK_SHRINK);
        }
        auto* label = Gtk::make_managed<Gtk::Label>(row.name);
        label->set_xalign(0);
        label->set_ellipsize(Pango::ELLIPSIZE_END);
        if (row.selected) {
            // The name must be escaped, or one such as "A & B" would be invalid markup and the
            // label would not show it.
            label->set_markup("<b>" + Glib::Markup::escape_text(row.name) + "</b>");
        }
        content->pack_start(*label, Gtk::PACK_EXPAND_WIDGET);
        tapArea_.add(*content);
        // Without a visible window the event box still receives clicks, but paints nothing over
        // the row's selected background.
        tapArea_.set_visible_window(false);
        tapArea_.add_events(Gdk::BUTTON_RELEASE_MASK);
        // tap rebuilds the list and so retires this very row; it stays alive until the next idle,
        // which is why the handler can still return normally.
        tapArea_.signal_button_release_event().connect([this](GdkEventButton* e) {
            if (e->button == 1) {
                owner_.tap(row_.riverId);
            }
            return true;
        });
        pack_start(tapArea_, Gtk::PACK_EXPAND_WIDGET);
        if (row.hasChildren) {
            disclosure_.set_image_from_icon_name(
                row.open ? "pan-down-symbolic" : "pan-end-symbolic", Gtk::ICON_SIZE_MENU);
            disclosure_.set_relief(Gtk::RELIEF_NONE);
            disclosure_.get_style_context()->add_class("flat");
            disclosure_.get_style_context()->add_class("kv-disclosure");
            styled(disclosure_);
            disclosure_.set_tooltip_text((row.open ? "Hide folders in " : "Show folders in ") +
                                         row.name);
            disclosure_.set_valign(Gtk::ALIGN_CENTER);
            disclosure_.set_margin_end(4);
            // The id is dereferenced without a test, so a row with hasChildren must be a folder
            // row.
            disclosure_.signal_clicked().connect([this] { owner_.toggle(*row_.riverId); });
            pack_start(disclosure_, Gtk::PACK_SHRINK);
        }
        show_all();
    }

    const DestinationRow& row() const { return row_; }

  private:
    RiverDestinationPicker& owner_;
    // A copy, because a retired row can outlive the entry in rows_ it was built from.
    DestinationRow row_;
    Gtk::DrawingArea guides_;
    // Present in each row but packed only where needed: the dot for folders, the disclosure button
    // for folders with sub-folders.
    Gtk::DrawingArea dot_;
    Gtk::EventBox tapArea_;
    Gtk::Button disclosure_;
};

RiverDestinationPicker::RiverDestinationPicker(
    std::function<void(std::optional<std::int64_t>)> picked)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 1), picked_(std::move(picked)) {
    set_name(kName);
    rebuild();
}

RiverDestinationPicker::~RiverDestinationPicker() {
    *alive_ = false;
    // The timer holds the adjustment, not the picker, so without this it would go on scrolling the
    // pane after the picker is gone.
    revealTick_.disconnect();
}

// Asked anew at each rebuild and each scroll, so a changed setting takes effect from the next one.
bool RiverDestinationPicker::animates() const {
    return motionEnabled_ && !design::ThemeRuntime::reducedMotion();
}

void RiverDestinationPicker::setFolders(std::vector<db::River> folders) {
    folders_ = std::move(folders);
    rebuild();
}

void RiverDestinationPicker::setCurrent(std::optional<std::int64_t> current) {
    if (current == current_) {
        return;
    }
    current_ = current;
    rebuild();
}

void RiverDestinationPicker::rebuild() {
    // Must be collected before rows_ is overwritten. Home takes part too, as the empty optional.
    std::set<std::optional<std::int64_t>> before;
    for (const DestinationRow& row : rows_) {
        before.insert(row.riverId);
    }
    // With no earlier views nothing counts as arriving, so the first list appears without sliding.
    const bool firstBuild = views_.empty();
    rows_ = buildDestinationTree(folders_, current_, state_);
    for (std::size_t i = 0; i < views_.size(); ++i) {
        // The row leaves its revealer and the revealer leaves the box before both are parked.
        // Destroying them here would pull the row from under its own click handler when the
        // rebuild comes from a click.
        shells_[i]->remove();
        remove(*shells_[i]);
        retired_.push_back(std::move(views_[i]));
        retiredShells_.push_back(std::move(shells_[i]));
    }
    views_.clear();
    shells_.clear();
    // A duration of 0 makes the revealer jump to its end state.
    const int duration = animates() ? kOpenRevealMs : 0;
    for (const DestinationRow& row : rows_) {
        auto view = std::make_unique<RowView>(*this, row);
        auto shell = std::make_unique<Gtk::Revealer>();
        shell->set_transition_type(Gtk::REVEALER_TRANSITION_TYPE_SLIDE_DOWN);
        shell->set_transition_duration(duration);
        shell->add(*view);
        // Rows that were there stay put; the rows a folder just showed grow into place.
        const bool arriving = !firstBuild && !before.contains(row.riverId);
        // If the list was Home, 1, 2 and is now Home, 1, 5, 2, only row 5 starts hidden.
        shell->set_reveal_child(!arriving);
        pack_start(*shell, Gtk::PACK_SHRINK);
        shell->show();
        view->show();
        if (arriving) {
            // A revealer animates only while it is mapped, so this change has to come after
            // show(); set earlier, the row would appear at full height at once.
            shell->set_reveal_child(true);
        }
        views_.push_back(std::move(view));
        shells_.push_back(std::move(shell));
    }
    if (!retired_.empty()) {
        const std::weak_ptr<bool> alive = alive_;
        // Several rebuilds may queue several of these; the first to run empties both lists and the
        // others find nothing to free.
        Glib::signal_idle().connect_once([this, alive] {
            if (alive.lock()) {
                retired_.clear();
                retiredShells_.clear();
            }
        });
    }
}

bool RiverDestinationPicker::tap(std::optional<std::int64_t> riverId) {
    const auto it = std::find_if(rows_.begin(), rows_.end(),
                                 [&](const DestinationRow& r) { return r.riverId == riverId; });
    if (it == rows_.end()) {
        return false;
    }
    // Home has no state to open, so the test on riverId skips the call and leaves opened false.
    // The iterator is used here for the last time, since picked_ may call a setter that rebuilds
    // rows_.
    const bool opened = riverId && state_.tap(*riverId, it->hasChildren, it->open);
    if (picked_) {
        picked_(riverId);
    }
    rebuild();
    // Runs even when nothing was opened, so a tapped folder at the edge of the view can still be
    // scrolled in.
    revealLater(riverId, opened);
    return true;
}

// Changes only what is shown: unlike tap it never calls picked_. Closing a folder leaves the
// scroll alone.
bool RiverDestinationPicker::toggle(std::int64_t riverId) {
    const auto it = std::find_if(rows_.begin(), rows_.end(),
                                 [&](const DestinationRow& r) { return r.riverId == riverId; });
    if (it == rows_.end() || !it->hasChildren) {
        return false;
    }
    const bool opened = state_.toggle(riverId, it->open);
    rebuild();
    if (opened) {
        revealLater(riverId, true);
    }
    return true;
}

// The pointer is good only until the next rebuild retires the row, so look it up again and do not
// keep it.
Gtk::Widget* RiverDestinationPicker::rowFor(std::optional<std::int64_t> riverId) {
    for (auto& view : views_) {
        if (view->row().riverId == riverId) {
            return view.get();
        }
    }
    return nullptr;
}

void RiverDestinationPicker::revealLater(std::optional<std::int64_t> riverId, bool opened) {
    // Home never causes a scroll, nor does a picker that was given no scroll view.
    if (!riverId || scroller_ == nullptr) {
        return;
    }
    // After the rebuilt rows are laid out.
    const std::weak_ptr<bool> alive = alive_;
    // The id is kept rather than the widget, because another rebuild may replace the row before
    // the idle runs.
    const std::int64_t id = *riverId;
    Glib::signal_idle().connect_once([this, alive, id, opened] {
        if (alive.lock()) {
            reveal(id, opened);
        }
    });
}

void RiverDestinationPicker::reveal(std::int64_t riverId, bool opened) {
    Gtk::Widget* row = rowFor(riverId);
    if (row == nullptr || scroller_ == nullptr || !get_mapped()) {
        return;
    }
    auto adjustment = scroller_->get_vadjustment();
    int x = 0;
    int y = 0;
    Gtk::Widget* content = scroller_->get_child();
    // The translation fails when a widget is not realized or the two share no ancestor; there is
    // no usable position then.
    if (content == nullptr || !row->translate_coordinates(*content, 0, 0, x, y)) {
        return;
    }
    double childHeight = 0;
    double growth = 0;
    if (opened) {
        // The children's rows follow the row until the next row at its own depth or above.
        const auto it = std::find_if(rows_.begin(), rows_.end(),
                                     [&](const DestinationRow& r) { return r.riverId == riverId; });
        // The iterator needs no end test: rowFor found a view for this id, and the views are built
        // from rows_.
        const std::size_t depth = it->guideColors.size();
        // For a row of depth 1 followed by depths 2, 3, 2, 1, the first three are counted and the
        // last one ends the loop.
        for (auto next = it + 1; next != rows_.end() && next->guideColors.size() > depth; ++next) {
            if (Gtk::Widget* child = rowFor(next->riverId)) {
                // The extra 1 is the spacing of the picker's own box.
                childHeight += child->get_allocated_height() + 1;
                // The rows still sliding in: the list grows by the rest while the scroll runs,
                // on the same curve and time.
                if (const Gtk::Widget* shell = child->get_parent()) {
                    // A child 28 high in a revealer that has reached 7 adds 21; a fully shown row
                    // adds 0.
                    growth += child->get_allocated_height() - shell->get_allocated_height();
                }
            }
        }
    }
    RevealGeometry g;
    g.rowOffset = y;
    g.scrollOffset = adjustment->get_value();
    g.rowHeight = row->get_allocated_height();
    g.childHeight = childHeight;
    g.viewport = adjustment->get_page_size();
    g.minOffset = adjustment->get_lower();
    // The range as it will be once the rows have grown: upper 400, growth 84 and page 300 give
    // 184. The outer max keeps it from falling below the minimum when the content is shorter than
    // the view, which the clamp below requires.
    g.maxOffset = std::max(adjustment->get_lower(),
                           adjustment->get_upper() + growth - adjustment->get_page_size());
    const auto target = destinationRevealTarget(g, opened);
    if (!target) {
        return;
    }
    const double to = std::clamp(*target, g.minOffset, g.maxOffset);
    // Stops a scroll still running, which would otherwise fight this one over the same adjustment.
    revealTick_.disconnect();
    if (!animates()) {
        adjustment->set_value(to);
        return;
    }
    const double from = g.scrollOffset;
    const double durationUs = (opened ? kOpenRevealMs : kRevealMs) * 1000.0;
    const gint64 start = g_get_monotonic_time();
    revealTick_ = Glib::signal_timeout().connect(
        [adjustment, from, to, durationUs, start] {
            // Progress follows the clock, not a count of ticks, so a late tick skips ahead instead
            // of making the scroll longer.
            const double elapsed = static_cast<double>(g_get_monotonic_time() - start);
            const double t = std::min(1.0, elapsed / durationUs);
            // set_value clamps to the current upper bound, so the value can fall short of the
            // target while the list is still growing.
            adjustment->set_value(from + (to - from) * design::curves::easeOutCubic(t));
            // Rows still sliding in may hold the end back for a frame or two.
            const bool short_ = std::abs(adjustment->get_value() - to) > 0.5;
            // False ends the timer. The extra 200 ms cap the wait, at most about 420 ms after an
            // opening, so an end that cannot be reached does not keep it running.
            return t < 1.0 || (short_ && elapsed < durationUs + 200'000.0);
        },
        16);
}

}  // namespace kestrova::home
