// The aurora band drawn over the top edge of the note body while an AI formatting run
// generates: three soft ribbons in the aurora colours, moving with a 4.2 s loop (resting at
// its midpoint under reduced motion). It never takes pointer input.
#pragma once

#include <gtkmm/drawingarea.h>

#include "design/motion/app_motion.h"

namespace kestrova::thought_editor::view {

class AiFormatAurora : public Gtk::DrawingArea {
  public:
    static constexpr int kHeight = 118;

    AiFormatAurora();
    ~AiFormatAurora() override;

    // Busy on: the loop runs (or rests); off: it stops, resets and the band hides.
    void setBusy(bool busy);
    bool busy() const { return busy_; }
    double phase() const { return controller_.value(); }

  protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

  private:
    design::AnimationController controller_{4.2};
    bool busy_ = false;
    guint tick_ = 0;
    gint64 lastFrame_ = 0;
};

}  // namespace kestrova::thought_editor::view
