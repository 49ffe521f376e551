/*
 * Builds the controls and legend drawn around the star map as plain gtkmm boxes whose child
 * widgets are heap objects kept in the owned_ list of the box that shows them. User actions leave
 * through the std::function callbacks handed to the constructors, so these widgets hold no map
 * logic of their own. The card and the breadcrumb rearrange themselves by width: the card from its
 * own allocation, through an idle call, and the breadcrumb when its owner calls fitTo, before
 * which it has no children. The entrance wrapper is a small state machine, waiting, animating and
 * settled, whose drawing depends on one start time. The backgrounds are painted with Cairo in
 * on_draw first, and the base class then draws the children over them.
 */
#include "features/constellation_graph/widgets/map_chrome.h"

#include <gtkmm/cssprovider.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/image.h>
#include <gtkmm/menu.h>
#include <gtkmm/menuitem.h>
#include <gtkmm/separator.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

#include "design/motion/easing.h"
#include "design/motion/motion_clock.h"
#include "design/widgets/cairo_effects.h"
#include "design/widgets/theme_runtime.h"
#include "features/constellation_graph/logic/breadcrumb_fit.h"
#include "features/constellation_graph/widgets/star_sprites.h"

namespace kestrova::constellation {

namespace dc = design::cairo;

namespace {

// Creates a widget and hands its ownership to the list. The returned reference stays valid when
// the vector grows, because only the unique_ptr moves and not the widget, so callers may keep it
// until the list is cleared or destroyed.
template <typename W, typename... A>
W& make(std::vector<std::unique_ptr<Gtk::Widget>>& owned, A&&... args) {
    auto w = std::make_unique<W>(std::forward<A>(args)...);
    W& ref = *w;
    owned.push_back(std::move(w));
    return ref;
}

// With maxChars left at -1 the label asks for its full text width; a positive value caps the
// natural width and ends longer text with an ellipsis.
Gtk::Label& plainLabel(std::vector<std::unique_ptr<Gtk::Widget>>& owned, const std::string& text,
                       const char* cls, int maxChars = -1) {
    // User text is set as text, never as markup.
    auto& l = make<Gtk::Label>(owned);
    l.set_text(text);
    l.set_use_markup(false);
    l.get_style_context()->add_class(cls);
    l.set_xalign(0);
    if (maxChars > 0) {
        l.set_ellipsize(Pango::ELLIPSIZE_END);
        l.set_max_width_chars(maxChars);
    }
    l.show();
    return l;
}

// The pixel size overrides the menu icon size, which set_from_icon_name only needs as an argument.
Gtk::Image& icon(std::vector<std::unique_ptr<Gtk::Widget>>& owned, const char* name, int size) {
    auto& i = make<Gtk::Image>(owned);
    i.set_from_icon_name(name, Gtk::ICON_SIZE_MENU);
    i.set_pixel_size(size);
    i.show();
    return i;
}

// A symbolic icon drawn in its own colour, over the chrome's grey for the card's icons.
void tintIcon(Gtk::Image& image, Argb color, double opacity) {
    const unsigned r = (color >> 16) & 0xFF;
    const unsigned g = (color >> 8) & 0xFF;
    const unsigned b = color & 0xFF;
    // The colour's own alpha and the caller's opacity multiply: 0xFFDFE9F7 at 0.85 gives
    // rgba(223,233,247,0.85).
    const double a = ((color >> 24) & 0xFF) / 255.0 * opacity;
    auto css = Gtk::CssProvider::create();
    css->load_from_data("image { color: rgba(" + std::to_string(r) + "," + std::to_string(g) + "," +
                        std::to_string(b) + "," + std::to_string(a) + "); }");
    // The provider belongs to this one image's style context, so other icons keep their colour.
    // The +2 ranks it above rules loaded at the plain application priority, which would otherwise
    // win over the tint.
    image.get_style_context()->add_provider(css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 2);
}

// An icon with an empty name falls back to a plain dot. starIconName must return a real string and
// not null, since its first character is read unchecked.
const char* iconNameOr(StarIcon i) {
    const char* n = starIconName(i);
    return *n ? n : "media-record-symbolic";
}

// A drawn piece of the legend: the height it asks for, the width the panel gives it.
class LegendDrawing : public Gtk::DrawingArea {
  public:
    using Paint = std::function<void(const Cairo::RefPtr<Cairo::Context>&, double, double)>;
    // A width request of -1 leaves the width to the container; just the height is fixed.
    LegendDrawing(int height, Paint paint) : paint_(std::move(paint)) {
        set_size_request(-1, height);
        show();
    }

  protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
        // The paint function gets the size actually allocated, so a drawing follows the panel's
        // width without being rebuilt.
        paint_(cr, get_allocated_width(), get_allocated_height());
        return true;
    }

  private:
    Paint paint_;
};

// Splits a packed ARGB value into the 0 to 1 channels Cairo expects. The extra alpha multiplies
// the colour's own, so passing 0 fades to transparent while keeping the hue, which avoids a dark
// fringe at the end of a glow.
void addStop(const Cairo::RefPtr<Cairo::Gradient>& g, double offset, Argb c, double alpha = 1) {
    g->add_color_stop_rgba(offset, ((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0,
                           (c & 0xFF) / 255.0, ((c >> 24) & 0xFF) / 255.0 * alpha);
}

// The age colours as the map paints them, today at the left and over a year at the right.
void paintSpectralRamp(const Cairo::RefPtr<Cairo::Context>& cr, double w, double h) {
    constexpr std::int64_t kDayMicros = 86'400'000'000;
    // Pairs of position along the ramp and age in days. The spacing is deliberately uneven, giving
    // recent ages more room: 14 days sits at 42 % of the width, 180 days at 83 %. Offsets must
    // rise from 0 to 1.
    constexpr std::array<std::pair<double, int>, 6> stops{
        {{0.0, 0}, {0.18, 2}, {0.42, 14}, {0.64, 60}, {0.83, 180}, {1.0, 400}}};
    const DateTime now = DateTime::now();
    auto gradient = Cairo::LinearGradient::create(0, 0, w, 0);
    for (const auto& [offset, days] : stops) {
        // Ages are taken back from the current time at each paint, and go through the same colour
        // function as the notes. The product is 64-bit because kDayMicros is: 400 days is
        // 34,560,000,000,000 microseconds, far beyond an int.
        const DateTime then{now.epochMicros - days * kDayMicros, now.utc};
        addStop(gradient, offset, spectralAgeColor(then, now));
    }
    dc::roundedRect(cr, 0, 0, w, h, 6);
    cr->set_source(gradient);
    cr->fill();
}

// A sample star three times the map's size, with the map's glow around it.
void paintSampleStar(const Cairo::RefPtr<Cairo::Context>& cr, double w, double h, double radius,
                     double opacity) {
    constexpr Argb kStar = 0xFFDFE9F7;
    // The diameter: twice the radius, times three.
    const double d = radius * 6;
    const double cx = w / 2;
    const double cy = h / 2;
    // The glow fades out by the edge of its cell: a widget cannot paint past its box, and a glow
    // cut off there would show the box.
    const double glow = std::max(d / 2, std::min({d / 2 + 1.4 * d, w / 2, h / 2}));
    // The gradient begins at the core's edge, not at the centre, so the halo is brightest where it
    // meets the star.
    auto halo = Cairo::RadialGradient::create(cx, cy, d / 2, cx, cy, glow);
    addStop(halo, 0, kStar, 0.26 * opacity);
    addStop(halo, 1, kStar, 0);
    cr->set_source(halo);
    cr->arc(cx, cy, glow, 0, 2 * M_PI);
    cr->fill();
    dc::setColor(cr, kStar);
    // The core is drawn opaque into a group and the group is then painted once at the star's
    // opacity. The colour set before the push is still the source inside the group.
    cr->push_group();
    cr->arc(cx, cy, d / 2, 0, 2 * M_PI);
    cr->fill();
    cr->pop_group_to_source();
    cr->paint_with_alpha(opacity);
}

// A river's haze as the map draws it, over a black swatch.
void paintHazeSwatch(const Cairo::RefPtr<Cairo::Context>& cr, double w, double h, double haze) {
    dc::roundedRect(cr, 0, 0, w, h, 8);
    cr->set_source_rgb(0, 0, 0);
    cr->fill();
    const double cx = w / 2;
    const double cy = h / 2;
    // A radius of 17 fits inside the 42 high legend swatch, whose half height is 21, so the haze
    // ends before the swatch's edge.
    auto fill = Cairo::RadialGradient::create(cx, cy, 0, cx, cy, 17);
    addStop(fill, 0, palette::clusterBlue, hazeAlpha(haze));
    addStop(fill, 1, palette::clusterBlue, 0);
    cr->set_source(fill);
    cr->arc(cx, cy, 17, 0, 2 * M_PI);
    cr->fill();
}

}  // namespace

// ---- Selection card ------------------------------------------------------------------------

SelectionCard::SelectionCard(SelectionCardInputs in)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), in_(std::move(in)) {
    set_name("SelectionCard");
    get_style_context()->add_class("star-card");
    set_app_paintable(true);
    const auto& node = *in_.node;
    const DateTime now = DateTime::now();
    title_ = node.title.empty() ? "Untitled note" : node.title;

    // The note's age colours its kind icon, and the age fact's clock at 85 %.
    const Argb age = spectralAgeColor(node.updatedAt, now);
    // The first three header children are icon, title and actions, in that order; placeActions
    // relies on it when it puts the actions back at position 2.
    headerIcon_ = &icon(owned_, iconNameOr(kindIcon(node).value_or(StarIcon::circle)), 18);
    tintIcon(*headerIcon_, age, 1.0);
    header_.pack_start(*headerIcon_, Gtk::PACK_SHRINK);
    auto& title = plainLabel(owned_, title_, "star-card-title", 40);
    title.set_hexpand(true);
    header_.pack_start(title, Gtk::PACK_EXPAND_WIDGET);
    header_.show();
    pack_start(header_, Gtk::PACK_SHRINK);

    // The Focus button exists only when there is a callback for it, so focusButton() can return
    // null.
    if (in_.onFocus) {
        focus_ = std::make_unique<Gtk::Button>("Focus");
        focus_->set_image_from_icon_name("network-workgroup-symbolic");
        focus_->set_always_show_image(true);
        focus_->get_style_context()->add_class("star-primary");
        focus_->signal_clicked().connect([this] { in_.onFocus(); });
        focus_->show();
        actions_.pack_start(*focus_, Gtk::PACK_EXPAND_WIDGET);
    }
    // The Open button is made in every case and calls onOpen without a check, so that callback has
    // to be set.
    open_ = std::make_unique<Gtk::Button>("Open note");
    open_->set_image_from_icon_name("go-next-symbolic");
    open_->set_image_position(Gtk::POS_RIGHT);
    open_->set_always_show_image(true);
    open_->get_style_context()->add_class("star-secondary");
    open_->signal_clicked().connect([this] { in_.onOpen(); });
    open_->show();
    actions_.pack_start(*open_, Gtk::PACK_EXPAND_WIDGET);
    // focus_ may be null here, hence the test. Touch input gets 44 pixel high buttons, a pointer
    // 36.
    for (auto* b : {focus_.get(), open_.get()}) {
        if (b) {
            b->set_size_request(-1, in_.touch ? 44 : 36);
        }
    }
    actions_.show();
    header_.pack_start(actions_, Gtk::PACK_SHRINK);
    if (in_.onClear) {
        auto& clear = make<Gtk::Button>(owned_);
        clear.set_image_from_icon_name("window-close-symbolic");
        clear.set_tooltip_text("Clear selection");
        clear.get_style_context()->add_class("star-flat");
        clear.signal_clicked().connect([this] { in_.onClear(); });
        clear.show();
        header_.pack_end(clear, Gtk::PACK_SHRINK);
    }

    auto& facts = make<Gtk::Box>(owned_, Gtk::ORIENTATION_HORIZONTAL, 14);
    // Adds an icon with a short text to the facts row and returns the icon, so that the caller can
    // tint it afterwards. The accessible name joins value and meaning, since the icon alone tells
    // a screen reader nothing: a count of 3 is read as "3 notes link to this one".
    auto fact = [&](const char* iconName, const std::string& text,
                    const std::string& meaning) -> Gtk::Image& {
        auto& box = make<Gtk::Box>(owned_, Gtk::ORIENTATION_HORIZONTAL, 4);
        auto& image = icon(owned_, iconName, 13);
        box.pack_start(image, Gtk::PACK_SHRINK);
        box.pack_start(plainLabel(owned_, text, "star-fact", 22), Gtk::PACK_SHRINK);
        box.get_accessible()->set_name(text + " " + meaning);
        box.show();
        facts.pack_start(box, Gtk::PACK_SHRINK);
        return image;
    };
    fact("folder-symbolic", in_.folderName.value_or("Unfiled"), "folder");
    // An explicit link count wins over the size of the neighbour list, so the two may differ, for
    // instance when only some of the neighbours are passed as chips.
    fact("insert-link-symbolic",
         std::to_string(in_.linkCount.value_or(static_cast<int>(in_.neighborIds.size()))),
         "notes link to this one");
    if (in_.twoHopCount) {
        fact("view-grid-symbolic", std::to_string(*in_.twoHopCount), "notes two links away");
    }
    if (in_.reachedThrough) {
        fact("go-next-symbolic", *in_.reachedThrough, "reached through");
    }
    ageIcon_ = &fact("preferences-system-time-symbolic", ageText(node.updatedAt, now),
                     "since the last edit");
    tintIcon(*ageIcon_, age, 0.85);
    facts.show();
    pack_start(facts, Gtk::PACK_SHRINK);
    if (in_.overflowNote) {
        auto& note = plainLabel(owned_, *in_.overflowNote, "star-fact");
        note.set_line_wrap(true);
        note.set_margin_top(6);
        pack_start(note, Gtk::PACK_SHRINK);
    }
    // With neighbours present, iconOf, titleOf and onNeighborTap must all be set, as they are
    // called unchecked. Without neighbours the strip is left out and takes no space.
    if (!in_.neighborIds.empty()) {
        auto& scroller = make<Gtk::ScrolledWindow>(owned_);
        // The strip scrolls sideways only. Many chips therefore neither widen the card nor wrap
        // onto more rows.
        scroller.set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_NEVER);
        scroller.set_size_request(-1, 34);
        auto& chips = make<Gtk::Box>(owned_, Gtk::ORIENTATION_HORIZONTAL, 6);
        for (std::int64_t id : in_.neighborIds) {
            auto& chip = make<Gtk::Button>(owned_);
            chip.get_style_context()->add_class("star-chip");
            auto& row = make<Gtk::Box>(owned_, Gtk::ORIENTATION_HORIZONTAL, 5);
            row.pack_start(icon(owned_, iconNameOr(in_.iconOf(id)), 13), Gtk::PACK_SHRINK);
            row.pack_start(plainLabel(owned_, in_.titleOf(id), "star-chip-label", 18),
                           Gtk::PACK_SHRINK);
            row.show();
            chip.add(row);
            // The id is captured by value because the loop variable is gone by the time the chip
            // is clicked.
            chip.signal_clicked().connect([this, id] { in_.onNeighborTap(id); });
            chip.show();
            chips.pack_start(chip, Gtk::PACK_SHRINK);
        }
        chips.show();
        scroller.add(chips);
        scroller.set_margin_top(8);
        scroller.show();
        pack_start(scroller, Gtk::PACK_SHRINK);
    }
    set_margin_start(0);
}

// Moves the button row between the header (wide) and a line of its own (narrow). Returning early
// when nothing changes lets repeated calls from queued idles pass without effect.
void SelectionCard::placeActions(bool wide) {
    if (wide == wide_) {
        return;
    }
    wide_ = wide;
    // A widget can have only one parent, so the row must leave the old one before it is packed
    // again. It is a member of the card and survives the removal.
    actions_.get_parent()->remove(actions_);
    if (wide) {
        header_.pack_start(actions_, Gtk::PACK_SHRINK);
        // Position 2 in the header comes after icon and title.
        header_.reorder_child(actions_, 2);
    } else {
        pack_start(actions_, Gtk::PACK_SHRINK);
        // Position 2 in the card comes after the header and the facts row, so the buttons stand
        // above the overflow note and the neighbour chips.
        reorder_child(actions_, 2);
    }
    // On their own line the buttons share the width equally; in the header each takes its natural
    // width.
    actions_.set_homogeneous(!wide);
}

void SelectionCard::on_size_allocate(Gtk::Allocation& allocation) {
    // At 520 pixels or more the actions sit in the header. The check only schedules the move:
    // changing parents in the middle of an allocation would alter the tree that GTK is laying out.
    // Since wide_ changes later, several allocations may queue the same move.
    const bool wide = allocation.get_width() >= 520;
    if (wide != wide_) {
        // Through a member slot: it goes with the card when the card goes first (a selection
        // cleared right after a resize), where a lambda holding `this` would run on freed memory.
        Glib::signal_idle().connect_once(
            sigc::bind(sigc::mem_fun(*this, &SelectionCard::relayout), wide));
    }
    Gtk::Box::on_size_allocate(allocation);
}

void SelectionCard::relayout(bool wide) {
    placeActions(wide);
    // Requests a new allocation, which checks the width again. If the card grew from 500 to 600
    // pixels before the idle ran, the narrow layout is applied first and this pass then queues the
    // wide one.
    queue_resize();
}

// Draws the widget behind the card into a small image, blurs it and paints it within the card's
// rounded outline. behind_ is a plain pointer that is not owned, so it has to outlive the card or
// be reset to null. It must not contain the card, or drawing it would draw the card again without
// end.
void SelectionCard::paintFrost(const Cairo::RefPtr<Cairo::Context>& cr, double w, double h) {
    if (behind_ == nullptr || !behind_->get_mapped() || w < 2 || h < 2) {
        return;
    }
    int x = 0;
    int y = 0;
    // Finds where the card's top left corner lies in the backdrop's coordinates. This fails when
    // the two share no common toplevel, and the card is then drawn without frost.
    if (!translate_coordinates(*behind_, 0, 0, x, y)) {
        return;
    }
    // The view behind, blurred by 22 in both directions. Drawn at a quarter of the size and
    // blurred there (a blur this wide loses nothing at that resolution), then scaled back up:
    // the card redraws with every frame of the map's clock.
    constexpr double kSigma = 22;
    constexpr double kDown = 4;
    const double pad = 2 * kSigma;  // what the blur pulls in from beyond the card's edges
    // A card of 400 by 120 has a pad of 44 on each side, so the image is 488 / 4 = 122 by 208 / 4
    // = 52 pixels. Rounding up keeps the last partial pixel.
    const int iw = static_cast<int>(std::ceil((w + 2 * pad) / kDown));
    const int ih = static_cast<int>(std::ceil((h + 2 * pad) / kDown));
    auto image = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, iw, ih);
    {
        // The inner block releases the context before the blur works on the surface.
        auto ic = Cairo::Context::create(image);
        ic->scale(1 / kDown, 1 / kDown);
        // Puts the backdrop's point under the card's corner at (44, 44), which is pixel (11, 11)
        // in the reduced image. The translation comes after the scale, so it is given in full-size
        // units.
        ic->translate(pad - x, pad - y);
        gtk_widget_draw(behind_->gobj(), ic->cobj());
    }
    // The blur shrinks with the image: 22 at full size is 5.5 here.
    dc::gaussianBlur(image, kSigma / kDown);
    cr->save();
    dc::roundedRect(cr, 0.5, 0.5, w - 1, h - 1, 18);
    // Clipping to the same rounded shape that on_draw fills keeps the frost from showing outside
    // the corners.
    cr->clip();
    // Undoes the padding and the reduction, so pixel (11, 11) lands on the card's corner again.
    // Translating before scaling keeps the pad in card units.
    cr->translate(-pad, -pad);
    cr->scale(kDown, kDown);
    auto pattern = Cairo::SurfacePattern::create(image);
    pattern->set_filter(Cairo::FILTER_BILINEAR);
    // Repeats the border pixels, so that smoothing at the image's edge does not blend in
    // transparency.
    pattern->set_extend(Cairo::EXTEND_PAD);
    cr->set_source(pattern);
    cr->paint();
    cr->restore();
    // Counted at the very end, so draws that returned early are not included.
    ++frostedDraws_;
}

bool SelectionCard::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    const double w = get_allocated_width();
    const double h = get_allocated_height();
    // The frost has to come first: the glass over it is only 72 % opaque and lets it through.
    paintFrost(cr, w, h);
    // The half pixel inset centres the 1 pixel outline on whole pixels, which keeps it sharp.
    dc::roundedRect(cr, 0.5, 0.5, w - 1, h - 1, 18);
    dc::setColor(cr, design::withOpacity(palette::glass, 0.72));
    // Keeps the path so that the outline can be stroked along the same shape.
    cr->fill_preserve();
    dc::setColor(cr, design::withOpacity(palette::text, 0.10));
    cr->set_line_width(1);
    cr->stroke();
    return Gtk::Box::on_draw(cr);
}

// ---- Breadcrumb ----------------------------------------------------------------------------

MapBreadcrumb::MapBreadcrumb(std::vector<std::int64_t> trail,
                             std::function<std::string(std::int64_t)> titleOf,
                             std::function<void()> onSky, std::function<void(int)> onStep)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL),
      trail_(std::move(trail)),
      titleOf_(std::move(titleOf)),
      onSky_(std::move(onSky)),
      onStep_(std::move(onStep)) {
    set_name("Breadcrumb");
    set_app_paintable(true);
    set_size_request(-1, 44);
    get_style_context()->add_class("star-breadcrumb");
}

// Rebuilds the row of crumbs for a given width. A change of less than one pixel since the last
// build is ignored, and fittedTo_ starts at -1 so that a first width of 0 still builds. An empty
// trail returns before trail_.back() is read. Titles are read only during a build, so a renamed
// note shows its new name after the next change of width.
void MapBreadcrumb::fitTo(double width) {
    if (std::abs(width - fittedTo_) < 1 || trail_.empty()) {
        return;
    }
    fittedTo_ = width;
    // The children leave the box before owned_ destroys them; references from an earlier build are
    // invalid after this.
    for (auto* child : get_children()) {
        remove(*child);
    }
    owned_.clear();
    auto labelOf = [this](std::int64_t id) {
        auto t = titleOf_(id);
        return t.empty() ? std::string("Untitled note") : t;
    };
    auto measure = [this](const std::string& text, bool bold) {
        auto layout = create_pango_layout(text);
        Pango::FontDescription font = get_pango_context()->get_font_description();
        // Measures at a fixed 13 pixels, independent of the font size in the widget's context. The
        // current crumb is measured in semibold, which runs wider than the regular weight.
        font.set_absolute_size(13 * PANGO_SCALE);
        if (bold) {
            font.set_weight(Pango::WEIGHT_SEMIBOLD);
        }
        layout->set_font_description(font);
        int w = 0;
        int h = 0;
        layout->get_pixel_size(w, h);
        return static_cast<double>(w);
    };
    BreadcrumbInput in;
    in.available = width;
    in.skyWidth = measure("Sky", false);
    in.ellipsisWidth = measure("…", false);
    in.currentWidth = measure(labelOf(trail_.back()), true);
    // The last trail entry is the current note and is measured separately above. For a trail of A,
    // B, C, D this collects the widths of A, B and C; stepWidths[0] belongs to step 1.
    for (std::size_t i = 0; i + 1 < trail_.size(); ++i) {
        in.stepWidths.push_back(measure(labelOf(trail_[i]), false));
    }
    const auto fit = fitBreadcrumb(in);
    // Makes one crumb. With a tap callback it is a button around the label, otherwise the bare
    // label with side margins, as for the current note.
    auto crumb = [this](const std::string& text, double maxWidth, const char* cls,
                        std::function<void()> tap, const std::string& tooltip) -> Gtk::Widget& {
        auto& label = plainLabel(owned_, text, cls);
        label.set_ellipsize(Pango::ELLIPSIZE_END);
        // Turns pixels into characters at about 7 pixels each, with a floor of 3: a width of 100
        // allows 14 characters, a width of 12 still allows 3.
        label.set_max_width_chars(std::max(3, static_cast<int>(maxWidth / 7)));
        if (!tap) {
            label.set_margin_start(11);
            label.set_margin_end(11);
            return label;
        }
        auto& button = make<Gtk::Button>(owned_);
        button.add(label);
        button.get_style_context()->add_class("star-crumb");
        button.set_tooltip_text(tooltip);
        button.signal_clicked().connect(std::move(tap));
        button.show();
        return button;
    };
    auto chevron = [this] { pack_start(icon(owned_, "go-next-symbolic", 16), Gtk::PACK_SHRINK); };
    // The limit of 1000 pixels comes to 142 characters, so "Sky" is not shortened.
    pack_start(crumb("Sky", 1000, "star-crumb-earlier", onSky_, "Back to the full map"),
               Gtk::PACK_SHRINK);
    // Steps that found no room are gathered in a menu just after "Sky", so each of them can still
    // be reached.
    if (!fit.hidden.empty()) {
        chevron();
        auto& menuButton = make<Gtk::MenuButton>(owned_);
        menuButton.set_label("…");
        menuButton.set_tooltip_text("Earlier steps");
        menuButton.get_style_context()->add_class("star-crumb");
        auto& menu = make<Gtk::Menu>(owned_);
        for (int step : fit.hidden) {
            auto& item = make<Gtk::MenuItem>(owned_);
            // Steps count from 1 while the trail is indexed from 0: step 1 is trail_[0]. onStep_
            // receives the step number, not the index or the note's id.
            item.set_label(labelOf(trail_[static_cast<std::size_t>(step - 1)]));
            item.set_size_request(-1, 48);
            item.signal_activate().connect([this, step] { onStep_(step); });
            item.show();
            menu.append(item);
        }
        menuButton.set_popup(menu);
        menuButton.show();
        pack_start(menuButton, Gtk::PACK_SHRINK);
    }
    for (const auto& s : fit.shown) {
        chevron();
        const std::string label = labelOf(trail_[static_cast<std::size_t>(s.step - 1)]);
        // Copied out because s refers into fit, which ends with this call, while the click handler
        // lives on. The full title serves as tooltip for when the crumb is cut short.
        const int step = s.step;
        pack_start(
            crumb(
                label, s.maxWidth, "star-crumb-earlier", [this, step] { onStep_(step); }, label),
            Gtk::PACK_SHRINK);
    }
    chevron();
    pack_start(crumb(labelOf(trail_.back()), 220, "star-crumb-current", {}, ""), Gtk::PACK_SHRINK);
    // Asks for the fitted row's width, so the background drawn in on_draw covers the crumbs and
    // not all the available space.
    set_size_request(static_cast<int>(fit.rowWidth), 44);
}

bool MapBreadcrumb::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    dc::roundedRect(cr, 0, 0, get_allocated_width(), get_allocated_height(), 14);
    dc::setColor(cr, design::withOpacity(palette::glass, 0.86));
    cr->fill();
    return Gtk::Box::on_draw(cr);
}

// The entrance is tied to the map signal, so the delay counts from when the widget goes on screen
// and not from its construction.
ChromeEntrance::ChromeEntrance(Gtk::Widget& child) : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {
    pack_start(child, Gtk::PACK_SHRINK);
    set_halign(Gtk::ALIGN_START);
    set_valign(Gtk::ALIGN_START);
    signal_map().connect([this] { arm(); });
}

// Starts the delay once. A widget already shown, or one whose delay is still running, is left
// alone, so hiding and showing it again does not replay the entrance.
void ChromeEntrance::arm() {
    if (shown() || delay_.connected()) {
        return;
    }
    if (design::ThemeRuntime::reducedMotion()) {
        // Dates the start back by the whole duration, in microseconds, so the first frame already
        // finds the animation finished and no tick callback is needed.
        shownAtUs_ = design::motionNowUs() - kDuration.count() * 1000;
        queue_draw();
        return;
    }
    delay_ = Glib::signal_timeout().connect(
        [this] {
            // If the widget went off screen during the delay, nothing begins; the timeout ends
            // here and the next map arms a new one.
            if (get_mapped()) {
                begin();
            }
            return false;
        },
        static_cast<unsigned>(kDelay.count()));
}

// Returns to the waiting state. The pending timeout and the tick callback must both go first, or
// an old one could act on the new entrance. shownAtUs_ has to be cleared before arm(), which does
// nothing while it is set.
void ChromeEntrance::restart() {
    delay_.disconnect();
    if (tick_ != 0) {
        remove_tick_callback(tick_);
        tick_ = 0;
    }
    shownAtUs_.reset();
    queue_draw();
    if (get_mapped()) {
        arm();  // else the next map arms it
    }
}

ChromeEntrance::~ChromeEntrance() {
    // Both callbacks capture this in a lambda, which sigc++ does not track, so they are removed by
    // hand before the object goes.
    delay_.disconnect();
    if (tick_ != 0) {
        remove_tick_callback(tick_);
    }
}

void ChromeEntrance::begin() {
    // Sets the start time before the tick callback exists, because progress() is measured from it.
    shownAtUs_ = design::motionNowUs();
    tick_ = add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>&) {
        // Redraws before testing for the end, so the final frame at full progress is painted too.
        queue_draw();
        if (progress() >= 1) {
            // GTK removes the callback when it returns false. Clearing the id keeps restart() and
            // the destructor from removing it a second time.
            tick_ = 0;
            return false;
        }
        return true;
    });
    queue_draw();
}

double ChromeEntrance::progress() const {
    if (!shownAtUs_) {
        return 0;
    }
    // Elapsed microseconds are set against the 280 ms duration, which is 280,000 in the same unit.
    return design::unitProgress(static_cast<double>(design::motionNowUs() - *shownAtUs_), 0,
                                static_cast<double>(kDuration.count()) * 1000);
}

double ChromeEntrance::opacity() const {
    static constexpr design::CubicCurve kEaseOut{0.0, 0.0, 0.58, 1.0};
    return shown() ? kEaseOut(progress()) : 0;
}

double ChromeEntrance::offset() const {
    // The lift follows the widget's current height: at 50 pixels the child starts 6 pixels above
    // its place. Before the entrance begins, this full lift is returned.
    const double lift = -0.12 * get_allocated_height();
    return shown() ? lift * (1 - design::curves::easeOutCubic(progress())) : lift;
}

bool ChromeEntrance::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    const double alpha = opacity();
    // While hidden, the child is simply not painted. The box stays mapped and keeps its place in
    // the layout.
    if (alpha <= 0) {
        return true;
    }
    // Once settled, the child is drawn directly, without the cost of an off-screen group on each
    // redraw.
    if (alpha >= 1 && offset() == 0) {
        return Gtk::Box::on_draw(cr);
    }
    // Fading the child as one group keeps its overlapping parts from showing through each other.
    // The shift is made inside the group, and popping it restores the earlier transformation.
    cr->push_group();
    cr->translate(0, offset());
    Gtk::Box::on_draw(cr);
    cr->pop_group_to_source();
    cr->paint_with_alpha(alpha);
    return true;
}

ChromeGroup::ChromeGroup(Gtk::Widget& child) : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL) {
    set_app_paintable(true);
    pack_start(child, Gtk::PACK_SHRINK);
    set_halign(Gtk::ALIGN_END);
    set_valign(Gtk::ALIGN_START);
}

bool ChromeGroup::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    dc::roundedRect(cr, 0.5, 0.5, get_allocated_width() - 1, get_allocated_height() - 1, 14);
    dc::setColor(cr, design::withOpacity(palette::glass, 0.86));
    cr->fill_preserve();
    dc::setColor(cr, palette::hairline);
    cr->set_line_width(1);
    cr->stroke();
    return Gtk::Box::on_draw(cr);
}

// ---- Map panel -----------------------------------------------------------------------------

MapPanel::MapPanel(std::function<void()> onClose, double maxHeight, std::optional<int> hops,
                   std::function<int(int)> onHopsChanged, bool focusFirst)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {
    set_name("MapPanel");
    set_app_paintable(true);
    set_size_request(292, -1);
    get_style_context()->add_class("star-panel");
    auto& header = make<Gtk::Box>(owned_, Gtk::ORIENTATION_HORIZONTAL);
    auto& title = plainLabel(owned_, "Map key and settings", "star-panel-title");
    title.set_hexpand(true);
    header.pack_start(title, Gtk::PACK_EXPAND_WIDGET);
    auto& close = make<Gtk::Button>(owned_);
    close.set_image_from_icon_name("window-close-symbolic");
    close.set_tooltip_text("Close");
    close.get_style_context()->add_class("star-flat");
    close.signal_clicked().connect(std::move(onClose));
    close.show();
    header.pack_end(close, Gtk::PACK_SHRINK);
    header.show();
    content_.pack_start(header, Gtk::PACK_SHRINK);
    content_.set_margin_start(16);
    content_.set_margin_end(16);
    content_.set_margin_top(12);
    content_.set_margin_bottom(16);

    auto heading = [this](const std::string& text) {
        auto& l = plainLabel(owned_, text, "star-heading");
        l.set_margin_top(14);
        content_.pack_start(l, Gtk::PACK_SHRINK);
    };
    auto body = [this](const std::string& text) {
        auto& l = plainLabel(owned_, text, "star-body");
        l.set_line_wrap(true);
        l.set_max_width_chars(34);
        l.set_margin_top(6);
        content_.pack_start(l, Gtk::PACK_SHRINK);
    };
    // An out-of-range setting is brought into 1 to 12 for both the number and the slider, so 20
    // shows as 12.
    if (hops) {
        auto& row = make<Gtk::Box>(owned_, Gtk::ORIENTATION_HORIZONTAL);
        auto& h = plainLabel(owned_, "Starshot hops", "star-heading");
        h.set_hexpand(true);
        row.pack_start(h, Gtk::PACK_EXPAND_WIDGET);
        auto& value = plainLabel(owned_, std::to_string(std::clamp(*hops, 1, 12)), "star-heading");
        row.pack_end(value, Gtk::PACK_SHRINK);
        row.show();
        content_.pack_start(row, Gtk::PACK_SHRINK);
        slider_ = std::make_unique<Gtk::Scale>(Gtk::ORIENTATION_HORIZONTAL);
        slider_->set_range(1, 12);
        slider_->set_increments(1, 1);
        slider_->set_round_digits(0);
        slider_->set_draw_value(false);
        slider_->set_value(std::clamp(*hops, 1, 12));
        // Without a callback the slider still shows the setting but cannot be moved.
        slider_->set_sensitive(static_cast<bool>(onHopsChanged));
        // Connected after set_value, so setting up the initial value does not report a change. The
        // number label is captured by reference, which holds because it lives on the heap in
        // owned_ as long as the panel does. The value returned by onHopsChanged is ignored.
        slider_->signal_value_changed().connect([this, onHopsChanged, &value] {
            const int v = static_cast<int>(std::lround(slider_->get_value()));
            value.set_text(std::to_string(v));
            if (onHopsChanged) {
                onHopsChanged(v);
            }
        });
        slider_->show();
        content_.pack_start(*slider_, Gtk::PACK_SHRINK);
        body(
            "How far light travels from the thought you select. Each hop is dimmer than the "
            "last; past eight the front is usually too wide to follow.");
        auto& sep = make<Gtk::Separator>(owned_);
        sep.set_margin_top(18);
        sep.show();
        content_.pack_start(sep, Gtk::PACK_SHRINK);
    }
    const std::string focusText =
        "Click a note and click it again, or choose Focus on its card. The field clears, its links "
        "gather on an inner ring and their links on an outer one, and light draws the real links "
        "between them. Here position means one thing only: how many links away it is. Icons and "
        "their colours are your list's. Click one to highlight it and again to make it the centre; "
        "click the centre twice to open it.";
    // The same Focus text appears once: at the top of the legend when focusFirst is set, otherwise
    // near its end.
    if (focusFirst) {
        heading("Focus — one note and its links");
        body(focusText);
    }
    heading("Colour — when you last touched it");
    auto& ramp = make<LegendDrawing>(owned_, 12, &paintSpectralRamp);
    ramp.set_name("legend-spectral-ramp");
    ramp.set_margin_top(6);
    content_.pack_start(ramp, Gtk::PACK_SHRINK);
    // Spread over the full width: the first at the left edge, the last at the right.
    auto& ages = make<Gtk::Box>(owned_, Gtk::ORIENTATION_HORIZONTAL);
    ages.set_margin_top(5);
    const std::array<const char*, 4> ageNames{"Today", "Week", "Month", "Year+"};
    for (std::size_t i = 0; i < ageNames.size(); ++i) {
        if (i > 0) {
            // Expanding empty boxes between the labels take up the spare width in equal parts.
            // Four labels need three gaps, so the first label gets none before it.
            auto& gap = make<Gtk::Box>(owned_, Gtk::ORIENTATION_HORIZONTAL);
            gap.set_hexpand(true);
            gap.show();
            ages.pack_start(gap, Gtk::PACK_EXPAND_WIDGET);
        }
        ages.pack_start(plainLabel(owned_, ageNames[i], "star-body"), Gtk::PACK_SHRINK);
    }
    ages.show();
    content_.pack_start(ages, Gtk::PACK_SHRINK);
    struct Sample {
        double words;
        double magnitude;
        const char* label;
    };
    // Sample stars side by side, each on an equal share of the width, drawn by the map's rules.
    auto starRow = [this](const char* name, std::initializer_list<Sample> samples) {
        auto& row = make<Gtk::Box>(owned_, Gtk::ORIENTATION_HORIZONTAL);
        row.set_name(name);
        row.set_homogeneous(true);
        row.set_margin_top(6);
        for (const Sample& sample : samples) {
            auto& cell = make<Gtk::Box>(owned_, Gtk::ORIENTATION_VERTICAL, 4);
            // Size and brightness are worked out once here and captured by value, since the sample
            // is gone when the star is drawn.
            const double radius = coreRadius(sample.words);
            const double opacity = starBrightness(sample.magnitude);
            auto& star = make<LegendDrawing>(
                owned_, 28,
                [radius, opacity](const Cairo::RefPtr<Cairo::Context>& cr, double w, double h) {
                    paintSampleStar(cr, w, h, radius, opacity);
                });
            cell.pack_start(star, Gtk::PACK_SHRINK);
            auto& label = plainLabel(owned_, sample.label, "star-body");
            label.set_xalign(0.5);
            cell.pack_start(label, Gtk::PACK_SHRINK);
            cell.show();
            row.pack_start(cell, Gtk::PACK_EXPAND_WIDGET);
        }
        row.show();
        content_.pack_start(row, Gtk::PACK_SHRINK);
    };
    heading("Size — how much is written");
    // Only the word count varies in this row. The brightness row below does the opposite, holding
    // 300 words and varying the magnitude, so each row shows one effect by itself.
    starRow("legend-size-stars",
            {{0, 4.3, "capture"}, {150, 4.3, "note"}, {5000, 4.3, "document"}});
    body(
        "Its own words, plus every source an insight has absorbed. An insight is as large as "
        "everything it was made from.");
    heading("Brightness — how much it carries");
    starRow("legend-brightness-stars",
            {{300, 6.0, "capture"}, {300, 4.3, "linked"}, {300, 2.0, "hub"}});
    body(
        "Links and absorbed sources. A thought is named only once it is bright enough to read "
        "at your zoom.");
    heading("Haze — how raw a river still is");
    auto& hazes = make<Gtk::Box>(owned_, Gtk::ORIENTATION_HORIZONTAL, 10);
    hazes.set_name("legend-haze-row");
    hazes.set_homogeneous(true);
    hazes.set_margin_top(6);
    for (const auto& [haze, text] : {std::pair{0.0, "worked through"}, {1.0, "raw captures"}}) {
        auto& cell = make<Gtk::Box>(owned_, Gtk::ORIENTATION_VERTICAL, 4);
        auto& swatch = make<LegendDrawing>(
            owned_, 42, [h = haze](const Cairo::RefPtr<Cairo::Context>& cr, double w, double ht) {
                paintHazeSwatch(cr, w, ht, h);
            });
        cell.pack_start(swatch, Gtk::PACK_SHRINK);
        cell.pack_start(plainLabel(owned_, text, "star-body"), Gtk::PACK_SHRINK);
        cell.show();
        hazes.pack_start(cell, Gtk::PACK_EXPAND_WIDGET);
    }
    hazes.show();
    content_.pack_start(hazes, Gtk::PACK_SHRINK);
    body(
        "The share of a river never linked, never revisited and still short. Work a river "
        "through and its haze clears.");
    heading("The outer ring — unfiled");
    body(
        "Thoughts with no river orbit everything else, outside every cluster. The wider the "
        "ring, the fuller the inbox.");
    heading("Moving light — real links");
    body(
        "Selecting a thought sends light along the links it actually has. Nothing decorative "
        "travels. Where it lands, an icon names the kind of thought, in your list's colours.");
    if (!focusFirst) {
        heading("Focus — one note and its links");
        body(focusText);
    }
    heading("Faint background");
    body("Distant dust. Not your thoughts, and not selectable.");
    content_.show();
    scroll_.add(content_);
    scroll_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    // The panel grows with its content up to the maximum height and scrolls beyond that.
    scroll_.set_propagate_natural_height(true);
    // At least 200 pixels are kept in a low window: a maxHeight of 150 gives 200, one of 640 stays
    // 640.
    scroll_.set_max_content_height(static_cast<int>(std::max(200.0, maxHeight)));
    scroll_.show();
    pack_start(scroll_, Gtk::PACK_EXPAND_WIDGET);
}

bool MapPanel::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    dc::roundedRect(cr, 0.5, 0.5, get_allocated_width() - 1, get_allocated_height() - 1, 14);
    dc::setColor(cr, palette::panel);
    cr->fill_preserve();
    dc::setColor(cr, palette::hairline);
    cr->set_line_width(1);
    cr->stroke();
    return Gtk::Box::on_draw(cr);
}

}  // namespace kestrova::constellation
