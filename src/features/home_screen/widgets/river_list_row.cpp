/*
 * Builds one folder row from its spec and keeps it current afterwards. The constructor lays out
 * the parts once; later calls change the count, the icon colour and the settling title in place.
 * Parts that may be hidden are marked no-show-all, so the closing show_all leaves their visibility
 * alone. A settle is a pair, the overlay on the title and the timer that removes it, and endSettle
 * takes down both, whether the timer, a newer arrival or the destructor asks.
 */
#include "features/home_screen/widgets/river_list_row.h"

#include <gdkmm/screen.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/stylecontext.h>

#include <algorithm>
#include <cmath>

#include "design/theme/theme_css.h"
#include "design/widgets/cairo_effects.h"
#include "design/widgets/theme_runtime.h"
#include "notes/logic/river_colors.h"

namespace kestrova::home {

namespace {

constexpr int kIconBox = 18;
constexpr int kTitleGap = 10;
constexpr double kRadius = 6;
constexpr std::int64_t kSettleMs = 1400;

// The provider is static and registered for the whole screen, so the first row installs the style
// for later rows too, and repeated calls return at once instead of stacking providers.
void installRowStyle() {
    static Glib::RefPtr<Gtk::CssProvider> provider;
    if (provider) {
        return;
    }
    provider = Gtk::CssProvider::create();
    // The tappable area is rounded like the row and padded 8 on the sides, 6 above and below;
    // the row's own fill is drawn, so the button adds none.
    provider->load_from_data(
        "button.kv-river-row-tap { border-radius: 6px; padding: 6px 8px; min-height: 0; }\n"
        "button.kv-river-row-icon { border-radius: 999px; padding: 0; min-height: 0; "
        "min-width: 0; }\n");
    if (auto screen = Gdk::Screen::get_default()) {
        Gtk::StyleContext::add_provider_for_screen(screen, provider,
                                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    }
}

void flat(Gtk::Button& button) {
    button.set_relief(Gtk::RELIEF_NONE);
    button.get_style_context()->add_class("flat");
}

// Gdk colours hold channels as doubles from 0 to 1. Clamping before scaling keeps a stray value
// from leaving 0 to 255; 0.5 becomes 127.5 and rounds to 128.
design::Argb argbOf(const Gdk::RGBA& c) {
    const auto channel = [](double v) {
        return static_cast<int>(std::lround(std::clamp(v, 0.0, 1.0) * 255));
    };
    return design::fromArgb(channel(c.get_alpha()), channel(c.get_red()), channel(c.get_green()),
                            channel(c.get_blue()));
}

}  // namespace

design::Argb riverRowIconColor(design::Argb color, design::Argb textColor, bool dark) {
    const double luminance = relativeLuminance(color);
    // Both bounds are strict: on a light page a luminance of 0.85 is mixed, while exactly 0.78
    // keeps its colour.
    if ((!dark && luminance > 0.78) || (dark && luminance < 0.22)) {
        return design::lerpColor(color, textColor, 0.42);
    }
    return color;
}

RiverListRow::RiverListRow(RiverListRowSpec spec, std::shared_ptr<FolderArrivalClock> arrivals)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0),
      spec_(std::move(spec)),
      arrivals_(std::move(arrivals)) {
    installRowStyle();
    set_margin_start(spec_.margin.start);
    set_margin_top(spec_.margin.top);
    set_margin_end(spec_.margin.end);
    set_margin_bottom(spec_.margin.bottom);
    set_size_request(-1, spec_.minHeight);
    set_app_paintable(true);

    const auto& theme = design::ThemeRuntime::instance().drawn();
    const bool ink = theme.ink.has_value();
    const design::Argb text = theme.scheme.onSurface;
    iconColor_ = riverRowIconColor(spec_.color != 0 ? spec_.color : text, text, theme.isDark());

    // The icon: with ink tokens a folder is a dot of 8 in its colour; otherwise the arrival icon
    // (its dot pulses when notes arrive) or the plain folder icon; Home has its house.
    if (spec_.icon == RiverListRowSpec::Icon::folder && !ink && spec_.arrivalFolderId) {
        // arrival_ owns this icon, while the other two kinds are managed by their container;
        // iconView_ merely points at whichever was made. With ink tokens arrival_ stays null, so
        // playArrival has no icon cue to follow.
        arrival_ =
            std::make_unique<FolderArrivalIcon>(*spec_.arrivalFolderId, iconColor_, arrivals_);
        iconView_ = arrival_.get();
    } else if (spec_.icon == RiverListRowSpec::Icon::folder && ink) {
        auto* dot = Gtk::make_managed<Gtk::DrawingArea>();
        dot->set_size_request(kIconBox, kIconBox);
        dot->signal_draw().connect([this](const Cairo::RefPtr<Cairo::Context>& cr) {
            cr->arc(kIconBox / 2.0, kIconBox / 2.0, 4, 0, 2 * M_PI);
            design::cairo::setColor(cr, iconColor_);
            cr->fill();
            return true;
        });
        iconView_ = dot;
    } else {
        auto* image = Gtk::make_managed<Gtk::Image>();
        image->set_from_icon_name(
            spec_.icon == RiverListRowSpec::Icon::home ? "go-home-symbolic" : "folder-symbolic",
            Gtk::ICON_SIZE_INVALID);
        // The pixel size takes the place of the invalid named size. The house shrinks to 17 with
        // ink tokens, but its requested box stays 18.
        image->set_pixel_size(spec_.icon == RiverListRowSpec::Icon::home && ink ? 17 : kIconBox);
        image->set_size_request(kIconBox, kIconBox);
        iconView_ = image;
    }
    iconView_->set_valign(Gtk::ALIGN_CENTER);

    label_.set_xalign(0);
    label_.set_line_wrap(true);
    label_.set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
    label_.set_lines(2);
    label_.set_ellipsize(Pango::ELLIPSIZE_END);
    // Title and subtitle are escaped because they go into markup: a name such as "A & B" would
    // otherwise fail to parse and the label would not show it.
    std::string markup = "<span weight='600' letter_spacing='-50'>" +
                         Glib::Markup::escape_text(spec_.title) + "</span>";
    if (spec_.subtitle && !spec_.subtitle->empty()) {
        markup += "<span weight='500' foreground='" +
                  design::hexColor(theme.scheme.onSurfaceVariantOrOnSurface()) +
                  "' fgalpha='62%'>  ·  " + Glib::Markup::escape_text(*spec_.subtitle) + "</span>";
    }
    label_.set_markup(markup);
    label_.set_opacity(spec_.selected ? 0.94 : 0.86);
    title_.add(label_);
    title_.set_valign(Gtk::ALIGN_CENTER);

    content_.pack_start(*iconView_, Gtk::PACK_SHRINK);
    title_.set_margin_start(kTitleGap);
    content_.pack_start(title_, Gtk::PACK_SHRINK);
    if (spec_.sensitiveFolderId) {
        dot_ = std::make_unique<design::SensitiveDot>(std::nullopt, std::nullopt,
                                                      std::string(design::kSensitiveDotLabel));
        dot_->set_name("river-row-sensitive-dot");
        dot_->set_margin_start(static_cast<int>(design::kSensitiveDotInset));
        dot_->set_valign(Gtk::ALIGN_CENTER);
        dot_->set_no_show_all(true);
        dot_->set_visible(spec_.sensitiveDotShown);
        content_.pack_start(*dot_, Gtk::PACK_SHRINK);
    }

    flat(tap_);
    tap_.get_style_context()->add_class("kv-river-row-tap");
    // A minHeight of 44 asks for 32 here; below 12 the request stops at 0 instead of going
    // negative.
    tap_.set_size_request(-1, std::max(0, spec_.minHeight - 12));
    tap_.get_accessible()->set_name(spec_.title);
    tap_.add(content_);
    tap_.signal_clicked().connect([this] {
        // The copy keeps the callable alive while it runs, even if the call destroys the row and
        // spec_ with it.
        if (auto tap = spec_.tap) {
            tap();  // may rebuild the list this row is in: nothing of the row is used after it
        }
    });
    pack_start(tap_, Gtk::PACK_EXPAND_WIDGET);

    count_.set_opacity(0.7);
    count_.set_margin_start(4);
    count_.set_margin_end(spec_.trailing != nullptr ? 0 : 10);
    count_.set_name("river-row-count");
    count_.set_no_show_all(true);
    pack_start(count_, Gtk::PACK_SHRINK);
    if (spec_.trailing != nullptr) {
        spec_.trailing->set_margin_end(5);
        spec_.trailing->set_valign(Gtk::ALIGN_CENTER);
        pack_start(*spec_.trailing, Gtk::PACK_SHRINK);
    } else {
        gap_.set_size_request(8, -1);
        gap_.set_no_show_all(true);
        pack_start(gap_, Gtk::PACK_SHRINK);
    }
    setCount(spec_.count);

    if (spec_.iconAction) {
        // A round tappable area over the start of the row, the icon's own action.
        iconButton_ = std::make_unique<Gtk::Button>();
        flat(*iconButton_);
        iconButton_->get_style_context()->add_class("kv-river-row-icon");
        iconButton_->set_size_request(spec_.minHeight >= 44 ? 44 : 34, -1);
        iconButton_->set_halign(Gtk::ALIGN_START);
        if (spec_.iconLabel) {
            iconButton_->set_tooltip_text(*spec_.iconLabel);
            iconButton_->get_accessible()->set_name(*spec_.iconLabel);
        }
        iconButton_->signal_clicked().connect([this] {
            if (auto action = spec_.iconAction) {
                action();
            }
        });
        // A widget has one parent, so the icon must leave content_ before the button can take it.
        // pack_start then appends the button after the title, hence the move back to position 0.
        content_.remove(*iconView_);
        iconButton_->add(*iconView_);
        content_.pack_start(*iconButton_, Gtk::PACK_SHRINK);
        content_.reorder_child(*iconButton_, 0);
    }

    // Connected ahead of the default handler, so the fill lies under the children; returning false
    // on each path lets that handler go on to draw them.
    signal_draw().connect(
        [this](const Cairo::RefPtr<Cairo::Context>& cr) {
            if (!spec_.selected && !spec_.highlighted) {
                return false;
            }
            const auto& drawn = design::ThemeRuntime::instance().drawn();
            const design::Argb fill =
                drawn.ink ? drawn.ink->hairline
                          : design::withOpacity(drawn.scheme.surfaceContainerHighest,
                                                drawn.isDark() ? 0.48 : 0.72);
            const double w = get_allocated_width();
            const double h = get_allocated_height();
            design::cairo::roundedRect(cr, 0.5, 0.5, w - 1, h - 1, kRadius);
            design::cairo::setColor(cr, fill);
            // The path is kept for the outline of a highlighted row; a row that is merely selected
            // drops it below, so it can't leak into what is drawn next.
            cr->fill_preserve();
            if (spec_.highlighted) {
                design::cairo::setColor(cr, drawn.scheme.outlineVariant);
                cr->set_line_width(1.15);
                cr->stroke();
            } else {
                cr->begin_new_path();
            }
            return false;
        },
        false);
    get_accessible()->set_name(spec_.title);
    show_all();
}

RiverListRow::~RiverListRow() {
    // The timeout's lambda holds a bare pointer to the row and would fire on a destroyed one if it
    // were left connected.
    endSettle();
}

// Zero is a count and shows as "0"; only an absent count hides the label. The gap then takes its
// place, unless a trailing widget already ends the row.
void RiverListRow::setCount(std::optional<std::int64_t> count) {
    spec_.count = count;
    if (count) {
        count_.set_markup("<span size='small' font_features='tnum'>" + std::to_string(*count) +
                          "</span>");
    }
    count_.set_visible(count.has_value());
    gap_.set_visible(spec_.trailing == nullptr && !count);
}

void RiverListRow::on_style_updated() {
    Gtk::Box::on_style_updated();
    applyLook();
}

void RiverListRow::applyLook() {
    const auto& theme = design::ThemeRuntime::instance().drawn();
    // The colour comes from the CSS in force for the widget's state, not from the scheme's
    // onSurface that the constructor started with.
    const Gdk::RGBA fg = get_style_context()->get_color(get_state_flags());
    iconColor_ =
        riverRowIconColor(spec_.color != 0 ? spec_.color : argbOf(fg), argbOf(fg), theme.isDark());
    if (iconView_ != nullptr) {
        iconView_->queue_draw();
    }
}

void RiverListRow::playArrival(std::int64_t serial) {
    // The icon follows the clock even with reduced motion; only the title's settle is skipped
    // then.
    if (arrival_) {
        arrival_->follow();
    }
    if (design::ThemeRuntime::reducedMotion() || !spec_.arrivalFolderId) {
        return;
    }
    // A second arrival may come mid-settle. If the first began at 0 ms and the next at 1000, the
    // old timer would end the new settle after 400 ms; dropping it first gives the new one its
    // full 1400.
    endSettle();
    const auto& theme = design::ThemeRuntime::instance().drawn();
    const auto body = theme.text[design::TextRole::bodyMedium].value_or(design::TextStyle{});
    design::TextSpec spec;
    spec.size = body.size;
    spec.maxWidth = label_.get_allocated_width();
    settle_ = std::make_unique<design::PrismTextSettle>(
        spec_.title, spec, argbOf(label_.get_style_context()->get_color(label_.get_state_flags())));
    settle_->set_halign(Gtk::ALIGN_START);
    settle_->set_valign(Gtk::ALIGN_CENTER);
    title_.add_overlay(*settle_);
    settle_->show();
    // Made transparent rather than hidden, so the label keeps its space and the overlay has the
    // title's area to lie in.
    label_.set_opacity(0);
    settle_->setSettleKey(std::to_string(serial));
    settleEnd_ = Glib::signal_timeout().connect(
        [this] {
            endSettle();
            return false;
        },
        kSettleMs);
}

// Does nothing visible when no settle is running, so callers need not check. The overlay leaves
// its parent before it is destroyed, and the label gets back the opacity chosen in the
// constructor.
void RiverListRow::endSettle() {
    settleEnd_.disconnect();
    if (settle_) {
        static_cast<Gtk::Container&>(title_).remove(*settle_);
        settle_.reset();
        label_.set_opacity(spec_.selected ? 0.94 : 0.86);
    }
}

}  // namespace kestrova::home
