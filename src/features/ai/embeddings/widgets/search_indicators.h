// The two header marks of search by meaning: SearchModelDownloadIndicator (a pill with a ring and
// the download label) and AiEmbeddingActivityIndicator (the glowing "e" while the index is being
// built). Both draw the headless views' values, take no room when there is nothing to show, and
// report taps through callbacks. makeSearchStatusGlyph wires one to the container's providers.
#pragma once

#include <gtkmm.h>

#include <functional>
#include <memory>

#include "core/async/task.h"
#include "core/state/provider_container.h"
#include "features/ai/embeddings/services/search_indicator_views.h"

namespace kestrova::embeddings {

class SearchModelDownloadIndicator : public Gtk::Button {
  public:
    explicit SearchModelDownloadIndicator(bool compact = false);
    ~SearchModelDownloadIndicator() override;
    void update(const SearchModelInstallState& state);
    // The spinner's frame callback is held only while it spins on screen: an idle window has
    // no frame clock running.
    bool ticking() const { return tick_ != 0; }

  protected:
    void on_map() override;
    void on_unmap() override;

  private:
    void syncTick();
    bool drawMark(const Cairo::RefPtr<Cairo::Context>& cr);
    bool compact_;
    Gtk::Box box_{Gtk::ORIENTATION_HORIZONTAL, 6};
    Gtk::DrawingArea mark_;
    Gtk::Label label_;
    SearchModelPillView view_;
    double spin_ = 0;
    guint tick_ = 0;
};

// The glowing "e": a soft violet halo that swells and fades every 3.2 s (still at its brightest
// with animations off) behind a gradient letter.
class GlowingE : public Gtk::DrawingArea {
  public:
    explicit GlowingE(double size);
    ~GlowingE() override;
    // Where the glow is now (0..1); fixed at 0.5 when animations are off.
    void setPhase(double t);
    // The glow's frame callback is held only while the glyph is on screen with animations on.
    bool ticking() const { return tick_ != 0; }

  protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
    void on_map() override;
    void on_unmap() override;

  private:
    void syncTick();
    double size_;
    double t_ = 0.5;
    guint tick_ = 0;
    gint64 start_ = 0;
};

class AiEmbeddingActivityIndicator : public Gtk::Button {
  public:
    explicit AiEmbeddingActivityIndicator(bool compact = false);
    void update(const EmbeddingActivityView& view);
    GlowingE& glyph() { return glyph_; }

  private:
    GlowingE glyph_;
};

enum class SearchGlyphKind { searchModelDownload, indexingActivity };

struct SearchGlyphActions {
    std::function<void()> openSearchSettings;  // the pill
    std::function<void()> openIndexDetails;    // the "e"
};

// Completes once reading the install state costs no library load on the main loop.
using SearchRuntimeReady = std::function<Task<void>()>;

// The mark of `kind`, kept up to date from the container while it lives. With `ready`, the mark
// stays hidden (as it is for checking) and reads nothing until `ready` completes.
std::unique_ptr<Gtk::Widget> makeSearchStatusGlyph(ProviderContainer& container,
                                                   SearchGlyphKind kind, bool compact,
                                                   SearchGlyphActions actions = {},
                                                   SearchRuntimeReady ready = {});

}  // namespace kestrova::embeddings
