// The floating toolbar over an expanded selection (desktop): bold, italic, strikethrough, the
// block kinds and a web link. It never takes the focus from the document; a button's style is
// marked active when the selection carries it.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/popover.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "features/thought_editor/state/editor_toolbar.h"
#include "features/thought_editor/view/ui/document_view.h"

namespace kestrova::thought_editor::view {

class SelectionToolbar {
  public:
    // `askLink` asks for a web address for the selection and hands it back (or nothing).
    SelectionToolbar(DocumentView& view,
                     std::function<void(std::function<void(std::string)>)> askLink);
    ~SelectionToolbar();
    SelectionToolbar(const SelectionToolbar&) = delete;
    SelectionToolbar& operator=(const SelectionToolbar&) = delete;

    // Shows, moves or hides the toolbar for the editor's selection now.
    void update();
    void hide();
    // While this answers true the toolbar stays hidden (the find bar's own selection of a match,
    // which the toolbar would cover).
    void setSuppressed(std::function<bool()> suppressed) { suppressed_ = std::move(suppressed); }
    bool isShown() const { return popover_.get_visible(); }
    const std::vector<std::pair<SelectionToolbarButton, Gtk::Button*>>& buttons() const {
        return buttons_;
    }
    void run(SelectionToolbarAction action);

  private:
    DocumentView& view_;
    std::function<void(std::function<void(std::string)>)> askLink_;
    std::function<bool()> suppressed_;
    Gtk::Popover popover_;
    Gtk::Box row_{Gtk::ORIENTATION_HORIZONTAL, 2};
    std::vector<std::pair<SelectionToolbarButton, Gtk::Button*>> buttons_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace kestrova::thought_editor::view
