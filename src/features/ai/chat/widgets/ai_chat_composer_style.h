// Small drawing and text helpers the composer's views share: the tier colours of the intelligence
// badge, theme colours as Pango markup, and a label made in one line.
#pragma once

#include <cairomm/context.h>
#include <gtkmm/label.h>

#include <optional>
#include <string>

#include "design/color.h"
#include "design/color_scheme.h"
#include "features/ai/harness/common/ai_model_rating.h"

namespace kestrova::ai::composer_style {

const design::ColorScheme& scheme();
bool dark();
design::Argb muted();
// The tier's colour in the current theme; the muted colour without a tier.
design::Argb tierColour(std::optional<AiHarnessTier> tier);
std::string hex(design::Argb colour);
void setSource(const Cairo::RefPtr<Cairo::Context>& cr, design::Argb colour);
// A left-aligned label; `markup` is used as Pango markup as it is.
Gtk::Label* label(const std::string& text, bool wrap = false, const char* cssClass = nullptr);
Gtk::Label* markupLabel(const std::string& markup, bool wrap = false);
std::string escape(const std::string& text);

}  // namespace kestrova::ai::composer_style
