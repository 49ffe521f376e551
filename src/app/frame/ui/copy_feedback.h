// showCopyFeedback: after something was copied, a small chip reading "Copied" appears for
// 1.25 s right beside it, above the page. One chip per window at a time: a new copy replaces
// the old chip at once. The message says what was copied; the chip always reads "Copied".
#pragma once

#include <gtkmm/drawingarea.h>

#include <optional>
#include <string>

#include "app/frame/copy_feedback_rules.h"
#include "app/frame/ui/global_overlay.h"

namespace kestrova::app {

// `anchor` in the coordinates of `source`'s window; without it, the top of `source`'s box.
// Shows nothing when the source is not on screen or its window has no overlay.
void showCopyFeedback(Gtk::Widget& source, const std::string& message,
                      std::optional<ChipRect> anchor = std::nullopt);

class CopiedChip : public Gtk::DrawingArea {
  public:
    static constexpr int kPad = 10;  // room for the shadows and the motion

    CopiedChip(GlobalOverlay& overlay, Gtk::Widget& source, ChipPosition position, ChipSize size,
               bool reducedMotion);
    ~CopiedChip() override;

    // Takes the chip down; later calls do nothing.
    void remove();
    bool removed() const { return removed_; }
    ChipPosition position() const { return position_; }
    ChipSize size() const { return size_; }
    Gdk::Rectangle placement() const;

  protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

  private:
    static void* onSourceDestroyed(void* data);
    bool onTick(const Glib::RefPtr<Gdk::FrameClock>& clock);

    GlobalOverlay& overlay_;
    Gtk::Widget* source_;
    ChipPosition position_;
    ChipSize size_;
    bool reducedMotion_;
    bool removed_ = false;
    double value_ = 0;
    gint64 startedAt_ = 0;
    guint tickId_ = 0;
};

}  // namespace kestrova::app
