// The capsule of a picture's resize grip: white with a hairline at rest, the accent colour while
// a resize runs, and a shine of five colours sweeping along it once, 180 ms after the pointer
// comes (never under reduced motion, stopped by a press or by the pointer leaving).
#pragma once

#include <gtkmm/drawingarea.h>

#include "features/thought_editor/media/image_controls.h"

namespace kestrova::media {

class ImageResizeGripCapsule : public Gtk::DrawingArea {
  public:
    ImageResizeGripCapsule();
    ~ImageResizeGripCapsule() override;
    void setSelected(bool selected);
    void setActive(bool active);
    void stopShine();
    // The shine's progress while it runs, else none.
    std::optional<double> shine() const;
    // The bar's thickness now: 5 px, 6 while a resize runs.
    double thickness() const;

  protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

  private:
    void startShine();

    bool selected_ = false;
    bool active_ = false;
    sigc::connection delay_;
    gint64 shineStart_ = 0;
    guint tick_ = 0;
    EasedValue thickness_{5, 120};
    guint sizeTick_ = 0;
};

}  // namespace kestrova::media
