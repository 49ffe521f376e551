// The status line of work in progress: a small animated prism glyph (facet or flame) and up to
// two lines of text painted with a travelling spectral gradient and an early sheen; new text
// cross-fades in. Also the settling text whose colour a spectral front sweeps across.
#pragma once

#include <any>
#include <functional>
#include <optional>
#include <string>

#include "design/prism/prism_effects.h"
#include "design/widgets/drawn_view.h"
#include "design/widgets/text_painter.h"

namespace kestrova::design {

class PrismRefractLine : public DrawnView {
  public:
    explicit PrismRefractLine(std::string text,
                              PrismRefractPalette palette = PrismRefractPalette::prism,
                              bool flame = false);

    // A different text cross-fades in over 420 ms; the same text again does nothing.
    void setText(const std::string& text);
    const std::string& text() const { return text_; }
    PrismRefractPalette palette() const { return palette_; }
    double loopValue() const { return loop_.value(); }
    bool crossFading() const { return fade_.isAnimating(); }
    void setTextSpec(const TextSpec& spec);

  protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
    void onMotionSettingChanged() override;
    void get_preferred_height_vfunc(int& minimum, int& natural) const override;
    void get_preferred_width_vfunc(int& minimum, int& natural) const override;

  private:
    void paintText(const Cairo::RefPtr<Cairo::Context>& cr, const std::string& text, double x,
                   double width, double height, double opacity);

    std::string text_;
    std::string previous_;
    PrismRefractPalette palette_;
    bool flame_;
    TextSpec spec_{11, 600, 0.3};
    AnimationController loop_{3.6};
    AnimationController fade_{0.42, 1.0};
};

// Text that settles in when its key changes: a spectral front sweeps across the glyphs, leaves a
// soft tint and glow and fades out over 1400 ms.
class PrismTextSettle : public DrawnView {
  public:
    PrismTextSettle(std::string text, TextSpec spec, Argb color);

    // A new, different, present key plays; an absent or equal key does nothing.
    void setSettleKey(const std::optional<std::string>& key);
    // Plays once after the first frame when a key is given.
    void setSettleOnMount(bool settle) { settleOnMount_ = settle; }
    bool settling() const;
    double elapsedMs() const { return controller_.value() * kSettleDurationMs; }

  protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
    void on_map() override;
    void get_preferred_height_vfunc(int& minimum, int& natural) const override;
    void get_preferred_width_vfunc(int& minimum, int& natural) const override;

  private:
    void play();
    void playIfShown();

    std::string text_;
    TextSpec spec_;
    Argb color_;
    std::optional<std::string> key_;
    bool settleOnMount_ = false;
    bool mountedOnce_ = false;
    AnimationController controller_{kSettleDurationMs / 1000.0};
};

// One frame of a settle, `elapsedMs` into it, over laid-out text whose top left is at (x, y): the
// glyphs through the glow gradient, blurred, below; the text in `color` with the tint gradient on
// its glyphs above. Text drawn by a list rather than a widget settles through this too.
void paintTextSettle(const Cairo::RefPtr<Cairo::Context>& cr,
                     const Glib::RefPtr<Pango::Layout>& layout, double x, double y, Argb color,
                     double elapsedMs, Brightness brightness);

}  // namespace kestrova::design
