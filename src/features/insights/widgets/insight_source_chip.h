// The pill "Source of: …" on a note that is a source: a tap opens its insight. The chip of a
// note reads its insight once and stays hidden when the insight is missing or deleted.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "core/async/lifetime_guard.h"
#include "core/state/provider_container.h"

namespace kestrova::insights {

class InsightSourceChip : public Gtk::Button {
  public:
    static constexpr int kMaxWidth = 320;

    InsightSourceChip(std::optional<std::string> insightTitle, std::function<void()> onTap);
    ~InsightSourceChip() override;

    void setInsightTitle(const std::optional<std::string>& title);
    const Gtk::Label& label() const { return label_; }
    void activate();
    LifetimeToken token() const { return guard_.token(); }

  private:
    void followTheme();
    void get_preferred_width_vfunc(int& minimum, int& natural) const override;

    std::function<void()> onTap_;
    Gtk::Box row_{Gtk::ORIENTATION_HORIZONTAL, 6};
    Gtk::Image icon_;
    Gtk::Label label_;
    sigc::connection theme_;
    LifetimeGuard guard_;
};

// The chip for a source of `insightId` (managed): hidden until the insight is read, and for
// good when it is missing or deleted.
InsightSourceChip* makeInsightSourceChip(ProviderContainer& container, std::int64_t insightId,
                                         std::function<void()> open);

}  // namespace kestrova::insights
