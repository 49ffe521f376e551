// A folder's icon in the sidebar: a dot in the folder colour that plays the arrival cue (pulse,
// spectral sweep, glow) when notes have just been moved into the folder. The cue's start lives in
// a shared clock, so a row rebuilt mid-cue keeps playing it.
#pragma once

#include <gtkmm/drawingarea.h>

#include <cstdint>
#include <memory>

#include "design/color.h"
#include "features/home_screen/logic/folder_arrival_motion.h"

namespace kestrova::home {

class FolderArrivalIcon : public Gtk::DrawingArea {
  public:
    static constexpr int kIconSize = 18;
    // Its size request: room for the glow around the icon.
    static constexpr int kBoxSize = 30;
    FolderArrivalIcon(std::int64_t riverId, design::Argb color,
                      std::shared_ptr<FolderArrivalClock> clock);
    ~FolderArrivalIcon() override;

    // Starts drawing the cue when the clock says it plays for this folder.
    void follow();
    bool playing() const { return tick_ != 0; }

  protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
    void on_map() override;
    void on_unmap() override;

  private:
    void stopTicking();

    std::int64_t riverId_;
    design::Argb color_;
    std::shared_ptr<FolderArrivalClock> clock_;
    guint tick_ = 0;
};

}  // namespace kestrova::home
