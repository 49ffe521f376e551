// The slash menu as a card in the page's overlay, under or over the caret of the document view:
// one row per matching command ("/id", the title, the description), the highlighted row tinted.
// It never takes the keyboard focus: the page routes the arrow keys, Enter and Escape to it.
#pragma once

#include <gtkmm/frame.h>
#include <gtkmm/listbox.h>
#include <gtkmm/overlay.h>
#include <gtkmm/scrolledwindow.h>

#include <functional>
#include <optional>
#include <vector>

#include "features/thought_editor/state/slash_menu.h"
#include "features/thought_editor/view/ui/document_view.h"

namespace kestrova::thought_editor::view {

class SlashMenuPopup {
  public:
    // `run` applies a clicked or confirmed command.
    SlashMenuPopup(Gtk::Overlay& overlay, DocumentView& view,
                   std::function<void(const SlashCommand&)> run);
    ~SlashMenuPopup();

    bool isShown() const { return shown_; }
    const std::optional<SlashTrigger>& trigger() const { return trigger_; }
    const std::vector<const SlashCommand*>& matches() const { return matches_; }
    const SlashMenuPlacement& placement() const { return placement_; }
    int highlighted() const { return highlighted_; }
    Gtk::Widget& card() { return card_; }

    // Shows the matches for a trigger at the caret (a new query highlights the first row).
    void show(const SlashTrigger& trigger, std::vector<const SlashCommand*> matches);
    void hide();
    void moveHighlight(int delta);
    void confirm();

  private:
    void rebuildRows();
    bool place();

    Gtk::Overlay& overlay_;
    DocumentView& view_;
    std::function<void(const SlashCommand&)> run_;
    Gtk::Frame card_;
    SlashMenuPlacement placement_;
    Gtk::ScrolledWindow scroller_;
    Gtk::ListBox list_;
    bool shown_ = false;
    std::optional<SlashTrigger> trigger_;
    std::vector<const SlashCommand*> matches_;
    int highlighted_ = 0;
    std::string lastQuery_;
};

}  // namespace kestrova::thought_editor::view
