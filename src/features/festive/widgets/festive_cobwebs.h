// The cobwebs of one untouched note as a view placed over the area they decorate (the editor's
// page): the pieces of its level, seeded with the note id. A level that falls to 0 sweeps them
// away over 1100 ms (at once with motion reduced); a level that rises shows the new webs at once.
// Never takes the pointer.
#pragma once

#include <gtkmm/drawingarea.h>

#include <cstdint>
#include <functional>

namespace kestrova::festive {

inline constexpr std::int64_t kCobwebSweepMs = 1100;

class FestiveCobwebs : public Gtk::DrawingArea {
  public:
    FestiveCobwebs(int level, std::int64_t seed, double scale);
    ~FestiveCobwebs() override;

    // The view rebuilt with a new level (and seed, for another note).
    void setLevel(int level, std::int64_t seed);
    int level() const { return level_; }
    int shownLevel() const { return shown_; }
    bool sweeping() const { return sweepStartUs_ >= 0; }
    // Unset: from the desktop's gtk-enable-animations.
    void setReducedMotion(std::function<bool()> reduced) { reduced_ = std::move(reduced); }

  protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

  private:
    double sweepValue() const;
    void stopSweep();

    int level_;
    int shown_;
    std::int64_t seed_;
    double scale_;
    std::int64_t sweepStartUs_ = -1;
    guint tick_ = 0;
    std::function<bool()> reduced_;
};

}  // namespace kestrova::festive
