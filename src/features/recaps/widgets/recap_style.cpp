/*
 * Turns theme colours and text settings into CSS strings and puts them on single GTK widgets. The
 * accent and badge colours are looked up in ThemeRuntime at call time, while a widget keeps the
 * CSS text it was styled with, so a theme change reaches it only when it is styled again or
 * rebuilt. makeTextBox builds on makeRecapLabel, and both end in styleWidget.
 */
#include "features/recaps/widgets/recap_style.h"

#include <fmt/format.h>
#include <gtkmm/cssprovider.h>

#include "design/widgets/theme_runtime.h"

namespace kestrova::recaps::ui {

const design::ColorScheme& recapScheme() {
    return design::ThemeRuntime::instance().target().scheme;
}

// Multiplies the colour's own alpha by `opacity`: 0xFF4FB393 at 0.5 gives rgba(79,179,147,0.500).
// fmt writes a decimal point whatever the locale, which CSS needs.
std::string cssColor(design::Argb color, double opacity) {
    return fmt::format("rgba({},{},{},{:.3f})", design::redOf(color), design::greenOf(color),
                       design::blueOf(color), design::opacityOf(color) * opacity);
}

void styleWidget(Gtk::Widget& widget, const std::string& declarations) {
    auto css = Gtk::CssProvider::create();
    css->load_from_data("* {" + declarations + "}");
    widget.get_style_context()->add_provider(css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

Gtk::Label* makeRecapLabel(const std::string& text, TextWeight weight, double scale,
                           std::optional<design::Argb> color) {
    auto* label = Gtk::manage(new Gtk::Label(text));
    label->set_xalign(0);
    label->set_halign(Gtk::ALIGN_START);
    label->set_line_wrap(true);
    // Breaks inside a word when it is too long for a line, so a long word cannot force the card
    // wider.
    label->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
    // Indexed by the TextWeight value, so the order must follow that enum: bold is 2 and gives
    // 700.
    static constexpr int kWeights[] = {400, 600, 700, 800};
    std::string css = fmt::format("font-weight: {}; font-size: {:.0f}%;",
                                  kWeights[static_cast<int>(weight)], scale * 100);
    if (color) {
        css += "color: " + cssColor(*color) + ";";
    }
    styleWidget(*label, css);
    return label;
}

// `css` goes to the box's own style context: a background stays there, while an inherited property
// such as color still reaches the label.
Gtk::Box* makeTextBox(const std::string& text, TextWeight weight, const std::string& css,
                      double scale) {
    auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    box->pack_start(*makeRecapLabel(text, weight, scale), Gtk::PACK_SHRINK);
    styleWidget(*box, css);
    return box;
}

design::Argb metricAccentColor(MetricAccent accent) {
    const auto& s = recapScheme();
    constexpr design::Argb kRed = 0xFFF44336, kAmber = 0xFFFFC107, kRedAccent = 0xFFFF5252,
                           kBlueGrey = 0xFF607D8B;
    // In the blends the last argument is the theme's share: 0.30 stays nearer the fixed red, 0.72
    // nearer the theme's secondary.
    switch (accent) {
        case MetricAccent::wordsWritten:
            return design::fromArgb(255, 52, 199, 89);
        case MetricAccent::wordsDeleted:
            return design::lerpColor(kRed, s.error, 0.30);
        case MetricAccent::checkboxes:
            return design::lerpColor(kAmber, s.tertiaryOrSecondary(), 0.46);
        case MetricAccent::created:
            return s.primary;
        case MetricAccent::archived:
            return design::lerpColor(kRedAccent, s.errorContainer, 0.54);
        case MetricAccent::deleted:
            return design::lerpColor(kRed, s.error, 0.24);
        case MetricAccent::readTime:
            return design::lerpColor(kBlueGrey, s.secondary, 0.72);
    }
    return s.primary;
}

design::Argb periodAccentColor(RecapPeriodType type) {
    const auto& s = recapScheme();
    switch (type) {
        case RecapPeriodType::day:
            return s.primary;
        case RecapPeriodType::week:
            return s.secondary;
        case RecapPeriodType::month:
            return s.tertiaryOrSecondary();
        case RecapPeriodType::year:
            return s.error;
    }
    return s.primary;
}

design::Argb recapBadgeColor() {
    const auto mode = design::ThemeRuntime::instance().mode();
    if (mode == design::AppThemeMode::softWhite || mode == design::AppThemeMode::softClassicLight) {
        return 0xFF4FB393;
    }
    return design::withOpacity(recapScheme().tertiaryOrSecondary(), 0.95);
}

}  // namespace kestrova::recaps::ui
