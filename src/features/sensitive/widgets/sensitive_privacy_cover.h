// SensitivePrivacyCover: the last, topmost layer of the root view. While sensitive notes are
// shown and the app is hidden or paused it blanks the whole window in the ink surface colour, so
// a window switcher or a screen capture of the background window shows nothing of them; at any
// other time it draws nothing and takes no space.
#pragma once

#include "core/state/providers.h"
#include "design/widgets/drawn_view.h"

namespace kestrova::sensitive {

class SensitivePrivacyCover : public design::DrawnView {
  public:
    static constexpr const char* kName = "sensitive-privacy-cover";
    explicit SensitivePrivacyCover(ProviderContainer& container);

    bool covering() const noexcept { return covering_; }

  protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

  private:
    void apply(bool cover);

    bool covering_ = false;
    ProviderSubscription subscription_;
};

}  // namespace kestrova::sensitive
