// Small building blocks the recap widgets share: colours of the current theme as CSS, a box or
// label styled on its own (a provider per widget, so nothing leaks to the rest of the app), and
// the accent colours of the card metrics.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <string>

#include "design/color_scheme.h"
#include "features/recaps/models/recap_sheet_texts.h"

namespace kestrova::recaps::ui {

const design::ColorScheme& recapScheme();
std::string cssColor(design::Argb color, double opacity = 1.0);
// Applies `declarations` ("background-color: …; border-radius: 14px;") to the widget alone.
void styleWidget(Gtk::Widget& widget, const std::string& declarations);

enum class TextWeight { normal, semiBold, bold, extraBold };
// A wrapping, left-aligned label; `scale` multiplies the font size.
Gtk::Label* makeRecapLabel(const std::string& text, TextWeight weight, double scale = 1.0,
                           std::optional<design::Argb> color = std::nullopt);
// A full-width box with the given CSS around one label.
Gtk::Box* makeTextBox(const std::string& text, TextWeight weight, const std::string& css,
                      double scale = 1.0);

design::Argb metricAccentColor(MetricAccent accent);
design::Argb periodAccentColor(RecapPeriodType type);
// The header badges' colour: a fixed green on the two light soft themes, else the tertiary.
design::Argb recapBadgeColor();

}  // namespace kestrova::recaps::ui
