// The full-window picture preview: the picture in a rounded frame on a dimmed backdrop, zoomed
// (1x to 5x) with the wheel or the keys, panned by dragging while zoomed, and pulled down to
// close (past 140 px or with a flick) while not zoomed.
#pragma once

#include <gtkmm/drawingarea.h>

#include <cstdint>
#include <functional>

#include "features/thought_editor/media/image_controls.h"
#include "features/thought_editor/media/image_probe.h"

namespace kestrova::media {

class ImagePreviewCard : public Gtk::DrawingArea {
  public:
    ImagePreviewCard(PixbufPtr pixbuf, std::function<void()> close);
    ~ImagePreviewCard() override;
    // The pull-down offset the card is drawn at: the drag's own while dragging, easing back to
    // 0 over 120 ms after a release that did not close it.
    double shownOffset() const;
    // How far the page has come in (0..1; 180 ms after it is shown).
    double entrance() const;
    const PreviewZoom& zoom() const { return zoom_; }
    const PreviewDismissDrag& dismissDrag() const { return dismiss_; }
    bool broken() const { return !pixbuf_; }
    // The same steps the pointer takes; tests drive them directly.
    void zoomBy(double factor, double x, double y);
    void dragBegin(double x, double y, std::uint32_t timeMs);
    void dragUpdate(double x, double y, std::uint32_t timeMs);
    void dragEnd();

  protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
    void on_map() override;
    bool on_scroll_event(GdkEventScroll* event) override;
    bool on_button_press_event(GdkEventButton* event) override;
    bool on_motion_notify_event(GdkEventMotion* event) override;
    bool on_button_release_event(GdkEventButton* event) override;
    bool on_key_press_event(GdkEventKey* event) override;

  private:
    struct Frame {
        double x, y, width, height;
    };
    Frame frame() const;
    bool drawPage(const Cairo::RefPtr<Cairo::Context>& cr);
    // The picture's size fitted inside the frame at 1x.
    void fitted(const Frame& frame, double& width, double& height) const;

    PixbufPtr pixbuf_;
    std::function<void()> close_;
    PreviewZoom zoom_;
    PreviewDismissDrag dismiss_;
    bool dragging_ = false;
    bool panning_ = false;
    double lastX_ = 0;
    double lastY_ = 0;
    std::uint32_t lastTime_ = 0;
    double speed_ = 0;  // downward, pixels per second
    EasedValue shown_{0, 120};
    guint tick_ = 0;
    EasedValue entrance_{1, 180};
    guint entranceTick_ = 0;
};

}  // namespace kestrova::media
