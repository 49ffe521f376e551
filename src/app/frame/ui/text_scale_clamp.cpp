#include "app/frame/ui/text_scale_clamp.h"

#include <cmath>

namespace kestrova::app {

TextScaleClamp::TextScaleClamp() : settings_(Gtk::Settings::get_default()) {
    if (!settings_) {
        return;
    }
    connection_ = settings_->property_gtk_xft_dpi().signal_changed().connect(
        sigc::mem_fun(*this, &TextScaleClamp::onDpiChanged));
    onDpiChanged();
}

TextScaleClamp::~TextScaleClamp() {
    connection_.disconnect();
    // Hand the desktop's own value back when the frame goes (tests build several frames).
    if (settings_ && written_ && original_) {
        settings_->property_gtk_xft_dpi() = *original_;
    }
}

void TextScaleClamp::onDpiChanged() {
    const int dpi = settings_->property_gtk_xft_dpi();
    if (written_ && dpi == *written_) {
        return;  // our own write coming back
    }
    original_ = dpi;
    platform_ = textScaleFromXftDpi(dpi);
    const double clamped = clampTextScale(platform_);
    if (platform_ && std::abs(clamped - *platform_) > 1e-9) {
        written_ = xftDpiForTextScale(clamped);
        settings_->property_gtk_xft_dpi() = *written_;
    } else {
        written_.reset();
    }
}

}  // namespace kestrova::app
