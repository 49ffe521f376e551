// Decorated containers: each paints its surface under one child (and sometimes over it).
#pragma once

#include <gdkmm/pixbuf.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/gesturedrag.h>

#include <functional>
#include <optional>

#include "design/density.h"
#include "design/motion/pressable.h"
#include "design/theme/app_theme_data.h"

namespace kestrova::design {

// Common base: a windowless box that paints around its child and follows theme changes.
class DecoratedBin : public Gtk::EventBox {
  public:
    DecoratedBin();
    ~DecoratedBin() override;

  protected:
    const AppThemeData& theme() const;

  private:
    sigc::connection themeConnection_;
};

// A dark anodised panel (AI reply notice, legal acceptance).
class AnodizedSurface : public DecoratedBin {
  public:
    explicit AnodizedSurface(double radius, Insets padding = {});

  protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

  private:
    double radius_;
};

// The card of an insight note: a faint aurora wash that fades towards the right and bottom.
class AuroraCard : public DecoratedBin {
  public:
    explicit AuroraCard(double intensity = 1.0, double borderRadius = 18);
    void setIntensity(double intensity);
    void setOnTap(std::function<void()> onTap) { onTap_ = std::move(onTap); }

  protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
    bool on_button_release_event(GdkEventButton* event) override;

  private:
    void paintBackground(const Cairo::RefPtr<Cairo::Context>& cr, double w, double h);
    double intensity_;
    double radius_;
    std::function<void()> onTap_;
};

// A frosted translucent panel with a rounded border.
class GlassContainer : public DecoratedBin {
  public:
    explicit GlassContainer(double padding = 8);

  protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
};

// A solid, optionally rounded fill behind the child (the editor's page, the composer's capture
// field); nothing without colour. The child is clipped to the rounding too.
class ThemedSurfaceTexture : public DecoratedBin {
  public:
    explicit ThemedSurfaceTexture(std::optional<Argb> color = {}, double radius = 0);
    // Owners whose colour follows the theme or a state set it again; redraws only on a change.
    void setFill(std::optional<Argb> color, double radius);

  protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
    // Painted on the fill, under the child (within the rounding).
    virtual void paintUnderChild(const Cairo::RefPtr<Cairo::Context>& /*cr*/, double /*width*/,
                                 double /*height*/) {}

  private:
    std::optional<Argb> color_;
    double radius_;
};

// The backdrop of full screens: the mode's colour or diagonal gradient, then the user's picture
// (cover-scaled, at its clamped opacity) or the built-in overlay, then the child.
class AppGradientBackground : public DecoratedBin {
  public:
    explicit AppGradientBackground(AppThemeMode selected);
    ~AppGradientBackground() override;
    void setSelectedMode(AppThemeMode mode);
    // A new picture replaces the old only once decoded; null clears it. Until a picture is set
    // here, the background shows the theme's picture (ThemePicture).
    void setPicture(Glib::RefPtr<Gdk::Pixbuf> picture, double opacity);
    void setOpacity(double opacity);

  protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

  private:
    AppThemeMode selected_;
    Glib::RefPtr<Gdk::Pixbuf> picture_;
    double opacity_ = 0.3;
    bool ownPicture_ = false;
    sigc::connection themePicture_;
};

// Press feedback around a card or row: shrinks a little on press and springs back, or dims under
// reduced motion. Pointer events are only observed.
class PressableBox : public DecoratedBin {
  public:
    PressableBox();
    const Pressable& state() const { return pressable_; }

    // What the pointer did, in the box's coordinates (also what the gesture reports).
    void pointerDown(double x, double y);
    void pointerMove(double x, double y);
    void pointerUp();

  protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

  private:
    bool onFrame(const Glib::RefPtr<Gdk::FrameClock>& clock);
    void startTicking();
    Pressable pressable_;
    // Observes in the capture phase and never claims, so taps and drags still reach the child.
    Glib::RefPtr<Gtk::GestureDrag> drag_;
    double startX_ = 0, startY_ = 0;
    guint tickId_ = 0;
    gint64 lastFrame_ = 0;
};

}  // namespace kestrova::design
