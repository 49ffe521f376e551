// One row of the sources section, 40 high: drag handle, marker, task box (or its space), title
// (its web links clickable) with the quote of a cited source, the folder and date (only on rows
// wider than 360), the process button and the row's menu. A tap on its free area opens the source.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/menu.h>
#include <gtkmm/menubutton.h>

#include <functional>
#include <map>

#include "db/gen/rivers.h"
#include "db/gen/thoughts.h"
#include "features/markdown_field/widgets/thought_link_text.h"

namespace kestrova::insights {

struct SourceRowActions {
    std::function<void()> open;     // the source note
    std::function<void()> process;  // the twin editor
    std::function<void()> detach;   // "Return to river"
    std::function<void()> toggleTask;
};

class SourceRow : public Gtk::EventBox {
  public:
    SourceRow(const db::Thought& source, const std::map<std::int64_t, db::River>& folders,
              bool background, SourceRowActions actions, home::ThoughtLinkTextPorts links = {});
    ~SourceRow() override { detailsToggle_.disconnect(); }

    const Gtk::Label& marker() const { return marker_; }
    home::ThoughtLinkText& title() { return title_; }
    const Gtk::Label& details() const { return details_; }
    Gtk::Button& processButton() { return process_; }
    Gtk::MenuButton& menuButton() { return menuButton_; }
    Gtk::Menu& menu() { return menu_; }

  private:
    void on_size_allocate(Gtk::Allocation& allocation) override;

    SourceRowActions actions_;
    Gtk::Box row_{Gtk::ORIENTATION_HORIZONTAL, 4};
    Gtk::EventBox handle_;
    Gtk::Image handleIcon_;
    Gtk::Label marker_;
    Gtk::CheckButton task_;
    Gtk::Box taskSpace_;
    home::ThoughtLinkText title_;
    Gtk::Label quote_;
    Gtk::Label details_;
    Gtk::Button process_;
    Gtk::MenuButton menuButton_;
    Gtk::Menu menu_;
    sigc::connection detailsToggle_;
};

}  // namespace kestrova::insights
