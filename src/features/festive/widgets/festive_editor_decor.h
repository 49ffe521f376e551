// What the festive layer lays over the note editor's page: the cobwebs of an untouched note,
// shown large when the note is loaded and swept away at its first edit, and the bat's perch, a
// 2 px strip along the top of the page 24 px in from either side. Wraps the page it decorates;
// neither takes the pointer. Its layers keep their windows through a relayout of the page (a
// key's), so they are not drawn again with it. The boo ghost rises in the editor page's own overlay
// (the page calls `showBooGhost` when a paragraph reads "boo").
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/overlay.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "design/widgets/layer_overlay.h"
#include "features/festive/boo_ghost.h"

#include "features/festive/widgets/festive_cobwebs.h"

#include "features/festive/widgets/toplevel_hooks.h"

namespace kestrova::festive {

inline constexpr double kEditorCobwebScale = 2.6;

class FestiveEditorDecor : public design::LayerOverlay {
  public:
    FestiveEditorDecor();
    ~FestiveEditorDecor() override;

    // Another note was loaded with this cobweb level (read once, 0 outside Halloween).
    void noteLoaded(std::int64_t thoughtId, int level);
    // The first edit of the loaded note: its webs fall away.
    void edited();

    FestiveCobwebs& cobwebs() { return cobwebs_; }
    Gtk::Widget& perch() { return perch_; }

  private:
    FestiveCobwebs cobwebs_{0, 0, kEditorCobwebScale};
    Gtk::Box perch_;
    std::optional<std::int64_t> thoughtId_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    // Last: its handlers go first, while everything they reach is still here.
    std::optional<ToplevelHooks> hooks_;
};

// Shows one boo ghost in `overlay`, rising from (x, y) in the overlay's coordinates; it removes
// itself after 1.5 s. Nothing with motion reduced.
void showBooGhost(Gtk::Overlay& overlay, double x, double y);

}  // namespace kestrova::festive
