// One entry of the recap history list: the period pill, the start day, up to three counters,
// the highlights the full card holds, and a tap that opens the full card.
#pragma once

#include <gtkmm/button.h>

#include <memory>

#include "core/async/lifetime_guard.h"
#include "core/async/task.h"
#include "core/state/provider_container.h"
#include "features/recaps/models/recap_card_model.h"
#include "features/recaps/services/recap_repository.h"

namespace kestrova::recaps::ui {

class RecapHistoryCardPreview : public Gtk::Button {
  public:
    RecapHistoryCardPreview(ProviderContainer& container, RecapCardModel card,
                            std::shared_ptr<RecapRepository> repository, bool revealSensitive);
    const RecapCardModel& card() const { return card_; }

  private:
    Task<void> open();

    ProviderContainer& container_;
    RecapCardModel card_;
    std::shared_ptr<RecapRepository> repository_;
    bool revealSensitive_;
    LifetimeGuard guard_;
};

}  // namespace kestrova::recaps::ui
