#include "features/sensitive/widgets/sensitive_privacy_cover.h"

#include "design/color.h"
#include "notes/sensitive/sensitive_providers.h"

namespace kestrova::sensitive {

SensitivePrivacyCover::SensitivePrivacyCover(ProviderContainer& container) {
    set_name(kName);
    set_no_show_all(true);  // a show_all of the root must not reveal it
    set_hexpand(true);
    set_vexpand(true);
    subscription_ = container.listen(
        sensitiveCoverProvider, [this](const bool& cover) { apply(cover); }, true);
}

void SensitivePrivacyCover::apply(bool cover) {
    covering_ = cover;
    set_visible(cover);
    if (!cover) {
        return;
    }
    queue_draw();
    // A hidden or iconified window may not be producing frames; ask for one so the cover is
    // painted before the window is shown again or captured.
    if (const auto clock = get_frame_clock()) {
        clock->request_phase(Gdk::FRAME_CLOCK_PHASE_PAINT);
    }
}

bool SensitivePrivacyCover::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    if (!covering_) {
        return false;
    }
    const design::Argb surface = theme().inkTokens().surface;
    cr->set_source_rgba(design::redOf(surface) / 255.0, design::greenOf(surface) / 255.0,
                        design::blueOf(surface) / 255.0, 1.0);  // opaque whatever the token says
    cr->paint();
    return true;
}

}  // namespace kestrova::sensitive
