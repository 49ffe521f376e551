// Makes a composer widget take notes dragged from the note list (they become chat context) and
// files or image data dragged in from outside (they become images after their checks). The drop is
// finished without asking the source to delete anything, so a file manager's move never removes a
// file. Drop sites inside the composer (its message field takes dragged text) take these drags
// too, ahead of their own kinds; text dragged onto the field still lands as text.
#pragma once

#include <gtkmm/targetlist.h>
#include <gtkmm/widget.h>

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace kestrova::ai {

struct AiChatComposerDropHandlers {
    std::function<void(std::vector<std::int64_t> thoughtIds)> notes;
    std::function<void(std::vector<std::string> paths)> files;
    // Image data offered directly (a browser's or an image viewer's drag), with a display name.
    std::function<void(std::string name, std::vector<std::uint8_t> bytes)> image;
    // True while an acceptable drag is over the target (for the composer's hint).
    std::function<void(bool over)> hover;
};

class AiChatComposerDrop {
  public:
    AiChatComposerDrop(Gtk::Widget& target, AiChatComposerDropHandlers handlers);
    ~AiChatComposerDrop();
    AiChatComposerDrop(const AiChatComposerDrop&) = delete;
    AiChatComposerDrop& operator=(const AiChatComposerDrop&) = delete;

  private:
    // `own`: the composer itself (its drop site is made here); else a site of its own kind,
    // whose targets are kept and put back at the end.
    void attach(Gtk::Widget& widget, bool own);
    void received(Gtk::Widget& widget, bool own, const Glib::RefPtr<Gdk::DragContext>& context,
                  const Gtk::SelectionData& selection, guint time);
    // Whether `site` has an acceptable drag over it; the hint shows while any site has.
    void setHover(Gtk::Widget* site, bool over);

    Gtk::Widget& target_;
    AiChatComposerDropHandlers handlers_;
    std::vector<sigc::connection> connections_;
    std::vector<std::pair<Gtk::Widget*, Glib::RefPtr<Gtk::TargetList>>> inner_;
    std::set<Gtk::Widget*> hovered_;
    bool over_ = false;
};

}  // namespace kestrova::ai
