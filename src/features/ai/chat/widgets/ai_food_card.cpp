/*
 * Builds a food card's whole widget tree from rows computed once in the constructor. `build()`
 * empties the column and fills it again with header, glance values, hidden details and footer; it
 * runs at construction and again when the theme mode changes. `expanded_` lives outside that tree,
 * so a rebuild restores the open or closed state. The free functions above the class make managed
 * widgets, which the container they are packed into frees.
 */
#include "features/ai/chat/widgets/ai_food_card.h"

#include <gtkmm/cssprovider.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/flowbox.h>

#include <fmt/format.h>

#include <cmath>

#include "design/widgets/theme_runtime.h"

namespace kestrova::ai {

namespace {

// The colour is ARGB with alpha in the top byte, while CSS wants alpha last and from 0 to 1:
// 0x80FF0000 gives "rgba(255,0,0,0.502)". fmt ignores the locale here, so the decimal mark stays a
// dot, as CSS needs.
std::string cardCss(design::Argb c) {
    return fmt::format("rgba({},{},{},{:.3f})", (c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF,
                       ((c >> 24) & 0xFF) / 255.0);
}

// The provider goes on this one widget's style context, so the rules reach neither its children
// nor other widgets. Rules that fail to parse are logged and the widget keeps its normal look.
void addFoodCss(Gtk::Widget& widget, const std::string& rules) {
    auto provider = Gtk::CssProvider::create();
    try {
        provider->load_from_data(rules);
    } catch (const Glib::Error& e) {
        g_warning("food card style: %s", e.what().c_str());
        return;
    }
    widget.get_style_context()->add_provider(provider, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

// Looked up at each call instead of being stored, so a rebuild or redraw takes its colours and
// sizes from the theme of that moment.
const design::AppThemeData& foodTheme() {
    return design::ThemeRuntime::instance().target();
}

// `size` is in pixels at 96 dpi and Pango wants 1/1024 points: 14 px is 10.5 pt, written as 10752.
// Alpha becomes a percentage of at least 1: a byte of 128 gives 50%, and 0 gives 1%. The text is
// escaped, so an "&" or "<" in a food's name cannot break the markup. `tabular` asks for digits of
// equal width.
Gtk::Label* foodLabel(const std::string& text, double size, design::Argb colour, int weight = 400,
                      bool tabular = false) {
    auto* l = Gtk::manage(new Gtk::Label());
    l->set_markup(
        fmt::format("<span size='{}' weight='{}' {} foreground='#{:06x}' alpha='{}%'>{}</span>",
                    static_cast<int>(size * 0.75 * PANGO_SCALE), weight,
                    tabular ? "font_features='tnum'" : "", colour & 0xFFFFFF,
                    std::max(1, static_cast<int>(std::lround(((colour >> 24) & 0xFF) / 2.55))),
                    Glib::Markup::escape_text(text).raw()));
    l->set_xalign(0);
    return l;
}

// A size set by the theme wins; a role the theme leaves unset falls back to the app's type scale.
double foodRoleSize(design::TextRole role) {
    if (const auto& s = foodTheme().text[role]) {
        return s->size;
    }
    return design::appTypeScaleRole(role).size;
}

design::Argb foodMuted() {
    return foodTheme().scheme.onSurfaceVariantOrOnSurface();
}

// A fork and knife in the primary colour (the theme has no restaurant icon).
class RestaurantIcon : public Gtk::DrawingArea {
  public:
    // The strokes in `on_draw` use fixed coordinates inside this 18 by 18 area and do not scale,
    // so a new size needs new coordinates.
    RestaurantIcon() { set_size_request(18, 18); }

  protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
        const design::Argb c = foodTheme().scheme.primary;
        cr->set_source_rgb(((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0,
                           (c & 0xFF) / 255.0);
        cr->set_line_width(1.6);
        cr->set_line_cap(Cairo::LINE_CAP_ROUND);
        // Fork: three tines joined above the handle.
        for (double x : {3.5, 5.5, 7.5}) {
            cr->move_to(x, 2);
            cr->line_to(x, 6.5);
        }
        cr->move_to(3.5, 6.5);
        // Joins the feet of the outer tines in a bowl whose lowest point is (5.5, 8), exactly
        // where the handle starts.
        cr->curve_to(3.5, 8.5, 7.5, 8.5, 7.5, 6.5);
        cr->move_to(5.5, 8);
        cr->line_to(5.5, 16);
        cr->stroke();
        // Knife: a blade rounded on one side over a straight handle.
        cr->move_to(12.5, 16);
        cr->line_to(12.5, 2);
        cr->curve_to(15.5, 3.5, 15.5, 8, 12.5, 10);
        cr->stroke();
        return true;
    }
};

Gtk::Widget* foodStat(const AiFoodStat& s) {
    auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
    box->pack_start(*foodLabel(s.value, foodRoleSize(design::TextRole::titleMedium),
                               foodTheme().scheme.onSurface, 600, true),
                    Gtk::PACK_SHRINK);
    box->pack_start(*foodLabel(s.label, foodRoleSize(design::TextRole::bodySmall), foodMuted()),
                    Gtk::PACK_SHRINK);
    // Gives assistive technology the value and its label as one phrase on the box.
    box->get_accessible()->set_name(s.spoken());
    return box;
}

Gtk::Widget* foodSection(const AiFoodSection& s) {
    auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
    box->set_margin_top(10);
    auto* title = foodLabel(s.title, foodRoleSize(design::TextRole::labelMedium), foodMuted(), 600);
    title->set_margin_bottom(2);
    box->pack_start(*title, Gtk::PACK_SHRINK);
    for (const auto& row : s.rows) {
        auto* line = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
        line->set_margin_top(2);
        line->set_margin_bottom(2);
        auto* name = foodLabel(row.label, foodRoleSize(design::TextRole::bodySmall), foodMuted());
        // The name takes the spare width and is cut with an ellipsis when space is short, while
        // the value is packed at its full width and stays readable.
        name->set_ellipsize(Pango::ELLIPSIZE_END);
        line->pack_start(*name, Gtk::PACK_EXPAND_WIDGET);
        line->pack_end(*foodLabel(row.value, foodRoleSize(design::TextRole::bodySmall),
                                  foodTheme().scheme.onSurface, 400, true),
                       Gtk::PACK_SHRINK);
        line->get_accessible()->set_name(row.spoken());
        box->pack_start(*line, Gtk::PACK_SHRINK);
    }
    return box;
}

// `text` and `icon` must be managed and not yet in a container, since the button's new box takes
// them in. The caller keeps its pointers and may fill both in later, as the details button does.
void foodCompactButton(Gtk::Button& button, Gtk::Label& text, Gtk::Image& icon, bool iconFirst) {
    button.set_relief(Gtk::RELIEF_NONE);
    addFoodCss(button, "button { padding: 2px 6px; min-height: 0; }");
    text.set_ellipsize(Pango::ELLIPSIZE_END);
    auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 4));
    if (iconFirst) {
        box->pack_start(icon, Gtk::PACK_SHRINK);
    }
    box->pack_start(text, Gtk::PACK_EXPAND_WIDGET);
    if (!iconFirst) {
        box->pack_start(icon, Gtk::PACK_SHRINK);
    }
    button.add(*box);
}

}  // namespace

// `card` is read only during construction; later builds work from `rows_` and `url_`.
AiFoodCard::AiFoodCard(const nutrition::NutritionFoodCard& card,
                       std::function<void(const std::string& uri)> openLink)
    : rows_(aiFoodCardRows(card)), url_(card.url), openLink_(std::move(openLink)) {
    set_name("ai-food-card");
    set_shadow_type(Gtk::SHADOW_NONE);
    column_.set_margin_start(12);
    column_.set_margin_end(12);
    column_.set_margin_top(10);
    column_.set_margin_bottom(4);
    add(column_);
    build();
    // Colours are built in: a new theme builds again, keeping the expanded state.
    themeChanged_ = design::ThemeRuntime::instance().signalChanged().connect([this] {
        // A theme signal that leaves the mode unchanged causes no rebuild.
        if (design::ThemeRuntime::instance().mode() != builtMode_) {
            build();
        }
    });
}

// The theme runtime outlives the card and the connected lambda holds a bare `this`, which sigc++
// does not track. Without the disconnect, the next theme change would call into a destroyed card.
AiFoodCard::~AiFoodCard() {
    themeChanged_.disconnect();
}

// Removing the old children leaves `revealer_`, `source_`, `details_` and the toggle's label and
// icon dangling until they are assigned again below, so nothing in between may use them.
// References obtained from `sourceButton()`, `detailsButton()` or `detailsRevealer()` also end
// with each rebuild.
void AiFoodCard::build() {
    builtMode_ = design::ThemeRuntime::instance().mode();
    for (auto* child : column_.get_children()) {
        column_.remove(*child);  // managed: freed
    }
    // The previous theme's provider goes first, otherwise one more would pile up on the card with
    // each rebuild.
    if (css_) {
        get_style_context()->remove_provider(css_);
    }
    const auto& scheme = foodTheme().scheme;
    css_ = Gtk::CssProvider::create();
    try {
        // Doubled braces are fmt's escape for the literal braces of the CSS.
        css_->load_from_data(
            fmt::format("frame > border {{ border-radius: 12px; border: 1px solid {};"
                        " background-color: {}; }}",
                        cardCss(design::withOpacity(scheme.outlineVariant, 0.4)),
                        cardCss(design::withOpacity(scheme.surfaceContainer, 0.28))));
        get_style_context()->add_provider(css_, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    } catch (const Glib::Error& e) {
        g_warning("food card style: %s", e.what().c_str());
    }
    auto* header = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    auto* icon = Gtk::manage(new RestaurantIcon());
    icon->set_valign(Gtk::ALIGN_START);
    icon->set_margin_top(2);
    header->pack_start(*icon, Gtk::PACK_SHRINK);
    auto* names = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
    auto* title =
        foodLabel(rows_.title, foodRoleSize(design::TextRole::titleSmall), scheme.onSurface, 600);
    title->set_line_wrap(true);
    names->pack_start(*title, Gtk::PACK_SHRINK);
    if (rows_.subtitle) {
        names->pack_start(
            *foodLabel(*rows_.subtitle, foodRoleSize(design::TextRole::bodySmall), foodMuted()),
            Gtk::PACK_SHRINK);
    }
    header->pack_start(*names, Gtk::PACK_EXPAND_WIDGET);
    auto* per = foodLabel(rows_.amount, foodRoleSize(design::TextRole::bodySmall), foodMuted());
    per->set_valign(Gtk::ALIGN_START);
    header->pack_end(*per, Gtk::PACK_SHRINK);
    column_.pack_start(*header, Gtk::PACK_SHRINK);

    auto* glance = Gtk::manage(new Gtk::FlowBox());
    glance->set_selection_mode(Gtk::SELECTION_NONE);
    glance->set_column_spacing(18);
    glance->set_row_spacing(8);
    // At most five values share a line; in a narrow column the rest flow onto further lines.
    glance->set_max_children_per_line(5);
    glance->set_homogeneous(false);
    for (const auto& s : rows_.glance) {
        glance->add(*foodStat(s));
    }
    column_.pack_start(*glance, Gtk::PACK_SHRINK);

    // The details are built even while collapsed, so `toggle()` only has to reveal them.
    auto* details = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
    for (const auto& s : rows_.details) {
        details->pack_start(*foodSection(s), Gtk::PACK_SHRINK);
    }
    revealer_ = Gtk::manage(new Gtk::Revealer());
    revealer_->set_transition_type(Gtk::REVEALER_TRANSITION_TYPE_SLIDE_DOWN);
    revealer_->set_transition_duration(kExpandMilliseconds);
    revealer_->add(*details);
    // Set before the revealer is on screen, so a card that was open comes back open without
    // sliding.
    revealer_->set_reveal_child(expanded_);
    column_.pack_start(*revealer_, Gtk::PACK_SHRINK);

    auto* footer = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    auto* sourceText = Gtk::manage(new Gtk::Label("IFCT 2017"));
    auto* sourceIcon = Gtk::manage(new Gtk::Image());
    sourceIcon->set_from_icon_name("external-link-symbolic", Gtk::ICON_SIZE_MENU);
    source_ = Gtk::manage(new Gtk::Button());
    foodCompactButton(*source_, *sourceText, *sourceIcon, true);
    source_->signal_clicked().connect([this] { openSource(); });
    details_ = Gtk::manage(new Gtk::Button());
    detailsLabel_ = Gtk::manage(new Gtk::Label());
    detailsIcon_ = Gtk::manage(new Gtk::Image());
    foodCompactButton(*details_, *detailsLabel_, *detailsIcon_, false);
    details_->signal_clicked().connect([this] { toggle(); });
    footer->pack_start(*source_, Gtk::PACK_SHRINK);
    footer->pack_end(*details_, Gtk::PACK_SHRINK);
    column_.pack_start(*footer, Gtk::PACK_SHRINK);
    // Needs the label and icon made just above, which are still blank here.
    updateToggle();
    // GTK 3 widgets start hidden, so each rebuild must show its new children. The call also shows
    // the card itself; collapsed details stay hidden by the revealer.
    show_all();
}

// The wording and arrow tell what the next click does: an expanded card offers "Less" and points
// up.
void AiFoodCard::updateToggle() {
    detailsLabel_->set_text(expanded_ ? "Less" : "Vitamins & more");
    detailsIcon_->set_from_icon_name(expanded_ ? "pan-up-symbolic" : "pan-down-symbolic",
                                     Gtk::ICON_SIZE_MENU);
}

// Changes the existing widgets in place, so the revealer can animate and the button being clicked
// survives its own handler.
void AiFoodCard::toggle() {
    expanded_ = !expanded_;
    revealer_->set_reveal_child(expanded_);
    updateToggle();
}

// Does nothing when the card has no URL or no handler was given; the button is shown either way.
void AiFoodCard::openSource() {
    if (openLink_ && !url_.empty()) {
        openLink_(url_);
    }
}

// The card is not managed: the caller owns it and must keep the pointer for as long as the card is
// to stay in its container.
std::unique_ptr<AiFoodCard> makeAiFoodCard(const nutrition::NutritionFoodCard& card,
                                           std::function<void(const std::string& uri)> openLink) {
    return std::make_unique<AiFoodCard>(card, std::move(openLink));
}

}  // namespace kestrova::ai
