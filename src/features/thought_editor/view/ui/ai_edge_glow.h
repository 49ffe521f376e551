// AiEdgeGlow: the thin light along the right edge of the note editor while the AI sheet is
// closed: a moving aurora while the note's chat works, a resting one while an answer waits
// unseen. A 36-pixel strip that never takes pointer input.
#pragma once

#include <gtkmm/drawingarea.h>

#include "features/thought_editor/ai/ai_sheet_motion.h"

namespace kestrova::thought_editor::view {

class AiEdgeGlow : public Gtk::DrawingArea {
  public:
    static constexpr int kWidth = 36;

    AiEdgeGlow();
    ~AiEdgeGlow() override;

    void setInputs(bool working, bool hasNewAnswer);
    bool working() const { return working_; }
    bool hasNewAnswer() const { return hasNewAnswer_; }
    const AiEdgeGlowMotion& motion() const { return motion_; }

  protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

  private:
    void keepTicking();

    AiEdgeGlowMotion motion_;
    bool working_ = false;
    bool hasNewAnswer_ = false;
    guint tick_ = 0;
    gint64 lastFrame_ = 0;
};

}  // namespace kestrova::thought_editor::view
