// The editor area of the home screen: the note open in it, or the start pane when none is. The
// editor itself comes from a factory the app supplies (the rich editor); without one, a plain
// text editor that saves the note's title and text stands in. Notes dropped on the pane open in
// it.
#pragma once

#include <gtkmm/eventbox.h>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/flowbox.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/viewport.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "core/async/lifetime_guard.h"
#include "core/state/provider_container.h"
#include "design/widgets/layer_overlay.h"
#include "features/festive/widgets/festive_editor_decor.h"
#include "features/home_screen/services/start_pane_hosts.h"
#include "features/home_screen/widgets/star_map_launcher.h"

namespace kestrova::home {

using EditorFactory = std::function<std::unique_ptr<Gtk::Widget>(std::int64_t thoughtId)>;

// The soft rounded pool of the surface colour the start pane's content lies on, so its words
// stay readable over the star map's backdrop (a dense one on a large library). Painted with the
// content's own opacity, so it fades out with it while the star map opens.
class StartContentPool : public Gtk::EventBox {
  public:
    explicit StartContentPool(Gtk::Widget& content);
    static constexpr double kRadius = 48;
    // How far in from its edge the pool reaches full strength.
    static constexpr double kSoftEdge = 20;

  protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

  private:
    Gtk::Widget& content_;
};

class EditorPaneView : public Gtk::Box {
  public:
    static constexpr const char* kName = "editor-pane-0";

    EditorPaneView(ProviderContainer& container, EditorFactory factory,
                   std::function<void()> newNote,
                   std::function<void(std::int64_t thoughtId)> noteDropped,
                   std::function<void()> searchNotes = {});
    ~EditorPaneView() override;

    // `title`: a blank note made for typing, whose title takes the keyboard (with `focus`).
    void open(std::optional<std::int64_t> thoughtId, bool focus = false, bool title = false);
    // The hosted editor opened another note in place: the pane now shows it (its tab follows
    // through `navigated`) without a new editor.
    void setNavigated(std::function<void(std::int64_t thoughtId)> navigated) {
        navigated_ = std::move(navigated);
    }
    std::optional<std::int64_t> thoughtId() const { return thoughtId_; }
    // The start pane's "Ask AI" and "Star map" (shown only while a host offers them).
    Gtk::Button& askAiButton() { return startAskAi_; }
    Gtk::Button& starMapButton() { return startStarMap_; }
    // Off while the star map opens out of the start pane: the content fades out and takes no
    // pointer (the backdrop stays).
    bool startContentVisible() const { return startVisible_; }
    double startContentOpacity() const { return start_.get_opacity(); }
    Gtk::Widget* editor() const { return editor_.get(); }
    // The star map's backdrop under the start pane; null when the star map set none.
    StarMapBackdropPiece* backdrop() const { return backdrop_.get(); }

    // The keyboard to the note's text (held for it while it loads); a stand-in's first control.
    void focusEditor(bool title = false);

  private:
    void showStart();
    void listenToHosts();
    void updateStartActions();
    void setStartContentVisible(bool visible);
    void openStarMap();

    ProviderContainer& container_;
    EditorFactory factory_;
    std::function<void()> newNote_;
    std::optional<std::int64_t> thoughtId_;
    std::function<void(std::int64_t)> navigated_;
    std::unique_ptr<Gtk::Widget> editor_;
    // The festive cobwebs and the bat's perch over the page (declared first: it holds the
    // scroller and goes last).
    festive::FestiveEditorDecor editorDecor_;
    // The editor scrolls sideways when the pane is narrower than it: panes share the width that
    // is there instead of widening the window past the screen's edge.
    Gtk::ScrolledWindow editorScroll_;
    Gtk::Viewport editorViewport_{Glib::RefPtr<Gtk::Adjustment>(), Glib::RefPtr<Gtk::Adjustment>()};
    std::function<void()> searchNotes_;
    Gtk::ScrolledWindow startScroll_;
    // The start pane over the star map's backdrop (when there is one).
    design::LayerOverlay startLayer_;
    std::unique_ptr<StarMapBackdropPiece> backdrop_;
    StarMapLaunchSequence launch_;
    Gtk::Box start_{Gtk::ORIENTATION_VERTICAL, 0};
    StartContentPool startPool_{start_};
    Gtk::Label startTitle_;
    Gtk::Label startHint_;
    Gtk::FlowBox startActions_;
    Gtk::Button startNew_;
    Gtk::Button startSearch_;
    Gtk::Button startAskAi_;
    Gtk::Button startStarMap_;
    StartPaneHosts hosts_;
    ProviderSubscription hostsListener_;
    bool startVisible_ = true;
    guint fadeTick_ = 0;
    LifetimeGuard lifetime_;
    Gtk::Box tipRow_{Gtk::ORIENTATION_HORIZONTAL, 10};
};

// The stand-in editor: the first line is the title, the rest the note's text, saved a moment
// after typing stops and when the editor goes.
std::unique_ptr<Gtk::Widget> makePlainNoteEditor(ProviderContainer& container,
                                                 std::int64_t thoughtId);

}  // namespace kestrova::home
