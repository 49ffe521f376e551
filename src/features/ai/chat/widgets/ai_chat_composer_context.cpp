/*
 * Draws the chat's context gauge in two sizes: a 22 px ring in a button, and a 112 px ring with
 * figures in a sheet. Figures are first turned into a state, the state into a ring look, and the
 * ring paints that look, so the painting code knows nothing of tokens or themes. The button takes
 * new figures through setFigures as often as they come, while the sheet fixes its state when built
 * and afterwards renews only its colours, on the theme's change signal.
 */
#include "features/ai/chat/widgets/ai_chat_composer_context.h"

#include <gtkmm/image.h>

#include <cmath>

#include "design/widgets/theme_runtime.h"
#include "features/ai/chat/widgets/ai_chat_composer_style.h"

namespace kestrova::ai {

namespace cs = composer_style;

AiContextRing::AiContextRing(int size) {
    set_size_request(size, size);
    set_valign(Gtk::ALIGN_CENTER);
    set_halign(Gtk::ALIGN_CENTER);
}

void AiContextRing::setLook(const AiContextRingLook& look) {
    if (look == look_)
        return;
    look_ = look;
    queue_draw();
}

bool AiContextRing::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    const double w = get_allocated_width(), h = get_allocated_height();
    // The inset leaves room for half the stroke and the outer part of the tick, which both reach
    // past the radius. At 112 px with inset 8 the radius is 48: the 8 px stroke ends at 52 and the
    // tick at 55, within the 56 available.
    const double side = std::min(w, h) - 2 * look_.inset;
    if (side <= 0)
        return true;
    const double r = side / 2, cx = w / 2, cy = h / 2;
    const double top = -M_PI / 2;
    cr->set_line_cap(Cairo::LINE_CAP_ROUND);
    cr->set_line_width(look_.stroke);
    cs::setSource(cr, look_.trackColour);
    cr->arc(cx, cy, r, 0, 2 * M_PI);
    cr->stroke();
    // At 0 or 1 the tick would sit at the top, where the used arc starts, so both ends are left
    // out. Angles run clockwise from the top: 0.75 gives 3π/2 − π/2 = π, a tick at the left.
    if (look_.thresholdFraction && *look_.thresholdFraction > 0 && *look_.thresholdFraction < 1) {
        const double a = 2 * M_PI * *look_.thresholdFraction + top;
        cr->set_line_width(look_.tickWidth);
        cs::setSource(cr, look_.thresholdColour);
        cr->move_to(cx + (r - look_.tickReach) * std::cos(a),
                    cy + (r - look_.tickReach) * std::sin(a));
        cr->line_to(cx + (r + look_.tickReach) * std::cos(a),
                    cy + (r + look_.tickReach) * std::sin(a));
        cr->stroke();
    }
    const double sweep = contextArcSweep(look_.usedFraction);
    // Zero draws nothing, so an empty context shows the bare track without a round cap at the top.
    if (sweep > 0) {
        cr->set_line_width(look_.stroke);
        cs::setSource(cr, look_.usedColour);
        cr->arc(cx, cy, r, top, top + sweep);
        cr->stroke();
    }
    // The text is not part of the look, so setLook does not notice a change to it: whoever sets it
    // on a visible ring must also queue a draw.
    if (centreText) {
        auto layout = create_pango_layout("");
        layout->set_markup("<span size='x-large' weight='600' font_features='tnum'>" +
                           cs::escape(*centreText) + "</span>");
        int lw = 0, lh = 0;
        layout->get_pixel_size(lw, lh);
        cs::setSource(cr, cs::scheme().onSurface);
        cr->move_to(cx - lw / 2.0, cy - lh / 2.0);
        layout->show_in_cairo_context(cr);
    }
    return true;
}

AiInsightSurface::AiInsightSurface(Gtk::Widget& child, int innerMargin, bool emphasised)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), emphasised_(emphasised) {
    child.set_margin_start(innerMargin);
    child.set_margin_end(innerMargin);
    child.set_margin_top(innerMargin);
    child.set_margin_bottom(innerMargin);
    pack_start(child, Gtk::PACK_EXPAND_WIDGET);
    set_app_paintable(true);
}

bool AiInsightSurface::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    const auto& s = cs::scheme();
    const double w = get_allocated_width(), h = get_allocated_height(), radius = 20;
    const double inset = emphasised_ ? 3 : 0.5;  // room for the soft shadow
    // Cairo joins the four corner arcs with straight edges. The new sub-path keeps the first arc
    // from being tied to an earlier point, and the corners need sides of at least 40 px.
    const auto roundRect = [&](double x, double y, double rw, double rh) {
        cr->begin_new_sub_path();
        cr->arc(x + rw - radius, y + radius, radius, -M_PI / 2, 0);
        cr->arc(x + rw - radius, y + rh - radius, radius, 0, M_PI / 2);
        cr->arc(x + radius, y + rh - radius, radius, M_PI / 2, M_PI);
        cr->arc(x + radius, y + radius, radius, M_PI, 3 * M_PI / 2);
        cr->close_path();
    };
    // The shadow is painted first and lies lower than the card. With a height of 100 it spans 5 to
    // 99 and the card 3 to 95, which leaves 4 px of it showing below.
    if (emphasised_) {
        roundRect(inset, inset + 2, w - 2 * inset, h - 2 * inset);
        cs::setSource(cr, design::withOpacity(s.shadow, 0.12));
        cr->fill();
    }
    roundRect(inset, inset, w - 2 * inset, h - 2 * inset - (emphasised_ ? 2 : 0));
    auto gradient = Cairo::LinearGradient::create(0, 0, 0, h);
    const auto top = design::toRgba(design::lerpColor(s.surface, s.onSurface, 0.06));
    const auto bottom = design::toRgba(design::lerpColor(s.surface, s.onSurface, 0.02));
    gradient->add_color_stop_rgba(0, top.r, top.g, top.b, 1);
    gradient->add_color_stop_rgba(1, bottom.r, bottom.g, bottom.b, 1);
    cr->set_source(gradient);
    // Keeps the path, so the border below strokes the same outline.
    cr->fill_preserve();
    cs::setSource(cr, design::withOpacity(s.onSurface, emphasised_ ? 0.16 : 0.08));
    cr->set_line_width(1);
    cr->stroke();
    cs::setSource(cr, design::withOpacity(design::kWhite, cs::dark() ? 0.10 : 0.6));
    // The highlight stops 18 px short of each side, so it stays on the nearly straight part of the
    // top edge.
    cr->move_to(inset + 18, inset + 0.5);
    cr->line_to(w - inset - 18, inset + 0.5);
    cr->stroke();
    // The child is drawn last, on top of the card.
    return Gtk::Box::on_draw(cr);
}

AiContextUsageIndicator::AiContextUsageIndicator(std::function<void()> onTap)
    : onTap_(std::move(onTap)) {
    set_relief(Gtk::RELIEF_NONE);
    add(ring_);
    signal_clicked().connect([this] {
        if (onTap_)
            onTap_();
    });
    // Gives the ring, tooltip and accessible name a value before the first real figures arrive.
    setFigures({});
}

design::Argb AiContextUsageIndicator::statusColour() const {
    const auto& s = cs::scheme();
    switch (state_.status) {
        case AiContextStatus::full:
            return s.error;
        case AiContextStatus::making:
            return s.primary;
        case AiContextStatus::normal:
            break;
    }
    return design::withOpacity(s.onSurface, 0.7);
}

void AiContextUsageIndicator::setFigures(const AiContextFigures& figures) {
    // Has to come first: statusColour reads state_, not the figures passed in.
    state_ = contextIndicatorState(figures);
    const auto& s = cs::scheme();
    AiContextRingLook look;
    look.usedFraction = state_.fraction;
    look.usedColour = statusColour();
    look.trackColour = design::withOpacity(s.onSurface, 0.12);
    look.thresholdFraction = state_.thresholdFraction;
    look.thresholdColour = s.onSurfaceVariantOrOnSurface();
    look.stroke = 2.5;
    look.inset = 3;
    look.tickReach = 3;
    ring_.setLook(look);
    set_tooltip_text(state_.tooltip);
    if (auto accessible = get_accessible())
        accessible->set_name(state_.accessibleLabel);
}

AiContextUsageSheet::~AiContextUsageSheet() {
    // The handler holds a bare pointer to this sheet, and the theme's signal can outlive it.
    themeChanged_.disconnect();
}

void AiContextUsageSheet::recolour() {
    const auto& s = cs::scheme();
    // setLook replaces the whole look, so the fractions are filled in again from state_ although
    // only colours differ between calls. Stroke, inset and tick keep the struct's defaults, which
    // fit the large ring.
    AiContextRingLook look;
    look.usedFraction = state_.fraction;
    look.usedColour = cs::dark() ? 0xFFCFE0FF : s.primary;
    look.trackColour = design::withOpacity(s.onSurface, 0.075);
    look.thresholdFraction = state_.thresholdFraction;
    look.thresholdColour = design::withOpacity(s.onSurfaceVariantOrOnSurface(), 0.45);
    ring_.setLook(look);
}

AiContextUsageSheet::AiContextUsageSheet(const AiContextSheetInputs& inputs,
                                         std::function<void()> onClose)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 10) {
    // Comes before everything else, since recolour and the labels below read state_.
    state_ = contextSheetState(inputs.figures, inputs.sourceLine, inputs.compactions);
    set_size_request(300, -1);
    set_margin_start(16);
    set_margin_end(16);
    set_margin_top(8);
    set_margin_bottom(16);

    auto* handle = Gtk::make_managed<Gtk::DrawingArea>();
    handle->set_size_request(32, 3);
    handle->set_halign(Gtk::ALIGN_CENTER);
    handle->signal_draw().connect([](const Cairo::RefPtr<Cairo::Context>& cr) {
        cs::setSource(cr, design::withOpacity(cs::scheme().onSurfaceVariantOrOnSurface(), 0.4));
        cr->set_line_cap(Cairo::LINE_CAP_ROUND);
        cr->set_line_width(3);
        // The round caps add 1.5 px at each end, so a line from 1.5 to 30.5 fills the 32 px width.
        cr->move_to(1.5, 1.5);
        cr->line_to(30.5, 1.5);
        cr->stroke();
        return true;
    });
    pack_start(*handle, Gtk::PACK_SHRINK);

    auto* titleRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    titleRow->pack_start(*cs::markupLabel("<span size='large' weight='600'>" +
                                          cs::escape(kContextSheetTitle) + "</span>"),
                         Gtk::PACK_EXPAND_WIDGET);
    auto* close = Gtk::make_managed<Gtk::Button>();
    close->set_image_from_icon_name("window-close-symbolic");
    close->set_relief(Gtk::RELIEF_NONE);
    close->set_tooltip_text("Close context details");
    // Captured by value, as the click comes long after the constructor's parameter is gone.
    close->signal_clicked().connect([onClose] {
        if (onClose)
            onClose();
    });
    titleRow->pack_end(*close, Gtk::PACK_SHRINK);
    pack_start(*titleRow, Gtk::PACK_SHRINK);
    const auto wrapped = [](Gtk::Label* l) {
        // Wraps inside the sheet's width instead of widening it.
        l->set_max_width_chars(24);
        return l;
    };
    pack_start(*wrapped(cs::label(inputs.subtitle, true, "dim-label")), Gtk::PACK_SHRINK);

    recolour();
    // The ring's colours are drawn ones: they follow a theme change while the sheet is open.
    themeChanged_ = design::ThemeRuntime::instance().signalChanged().connect([this] {
        recolour();
        // The handle and the card read the scheme while drawing, so a redraw is enough for them.
        // The ring keeps its colours in its look and needs recolour first.
        queue_draw();
    });
    // Set once, because state_ does not change after construction.
    ring_.centreText = std::to_string(state_.percent) + "%";
    if (auto accessible = ring_.get_accessible()) {
        accessible->set_name("Chat context capacity");
        accessible->set_description(std::to_string(state_.percent) + " percent in use");
    }
    auto* body = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 16);
    // The ring is a member and stays owned by the sheet, while the boxes around it are managed by
    // their parents.
    body->pack_start(ring_, Gtk::PACK_SHRINK);
    auto* lines = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
    lines->set_valign(Gtk::ALIGN_CENTER);
    lines->pack_start(
        *cs::markupLabel("<span weight='600'>" + cs::escape(state_.headline) + "</span>", true),
        Gtk::PACK_SHRINK);
    lines->pack_start(
        *cs::markupLabel("<span font_features='tnum'>" + cs::escape(state_.usedLine) + "</span>",
                         true),
        Gtk::PACK_SHRINK);
    lines->pack_start(*cs::label(state_.windowLine, true, "dim-label"), Gtk::PACK_SHRINK);
    body->pack_start(*lines, Gtk::PACK_EXPAND_WIDGET);
    pack_start(*Gtk::make_managed<AiInsightSurface>(*body, 20, true), Gtk::PACK_SHRINK);

    auto* footer = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    footer->pack_start(*Gtk::make_managed<Gtk::Image>("starred-symbolic", Gtk::ICON_SIZE_MENU),
                       Gtk::PACK_SHRINK);
    footer->pack_start(*wrapped(cs::label(state_.footer, true, "dim-label")),
                       Gtk::PACK_EXPAND_WIDGET);
    pack_start(*footer, Gtk::PACK_SHRINK);
}

}  // namespace kestrova::ai
