// The card at the bottom of the window during a large download or import: what is happening,
// "Keep the app open", and a thin bar. It takes no pointer input.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/progressbar.h>

#include "core/state/provider_container.h"
#include "design/widgets/sliding_slot.h"
#include "design/widgets/surfaces.h"

namespace kestrova::cloud_account {

class FirstSyncProgressBanner : public design::SlidingSlot {
  public:
    explicit FirstSyncProgressBanner(ProviderContainer& container);
    ~FirstSyncProgressBanner() override;
    std::string firstLine() const { return first_.get_text(); }

  private:
    void refresh();

    ProviderContainer& container_;
    ProviderSubscription subscription_;
    sigc::connection pulse_;
    design::AnodizedSurface surface_{18};
    Gtk::Box card_{Gtk::ORIENTATION_VERTICAL, 6};
    Gtk::Label first_;
    Gtk::Label second_;
    Gtk::ProgressBar bar_;
};

}  // namespace kestrova::cloud_account
