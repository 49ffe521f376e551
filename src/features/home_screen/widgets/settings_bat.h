// The festive bat's visit across the top of the settings screen: a band 220 high that the
// settings body lays over its scrolling content. It shows nothing unless the visit check says the
// bat visits (once per bat event and year); then for 4.2 s the bat hangs, sways, blinks and flies
// off to the right. It takes no input and draws beyond its band.
#pragma once

#include <gtkmm/drawingarea.h>

#include <memory>

#include "features/home_screen/logic/settings_bat_visit.h"

namespace kestrova::home {

class SettingsBat : public Gtk::DrawingArea {
  public:
    static constexpr const char* kName = "settings-bat";
    static constexpr int kBandHeight = 220;
    explicit SettingsBat(SettingsBatPorts ports);
    ~SettingsBat() override;

    bool visiting() const { return visiting_; }
    // Seconds into the visit (0 while none plays).
    double visitSeconds() const;

  protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
    void on_map() override;

  private:
    void startVisit();
    void endVisit();

    SettingsBatPorts ports_;
    bool checked_ = false;
    bool visiting_ = false;
    gint64 startUs_ = 0;
    guint tick_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace kestrova::home
