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
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "features/ai/chat/models/ai_chat_drop_hint.h"

namespace kestrova::ai {

struct AiChatComposerDropHandlers {
    std::function<void(std::vector<std::int64_t> thoughtIds)> notes;
    std::function<void(std::vector<std::string> paths)> files;
    // Image data offered directly (a browser's or an image viewer's drag), with a display name.
    std::function<void(std::string name, std::vector<std::uint8_t> bytes)> image;
    // What an acceptable drag over the target would add, none once it left (the composer's
    // hint).
    std::function<void(AiChatDropHint hint)> hover;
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
    // What the drag over `site` would add; the hint shows while any site has an acceptable one.
    void setHover(Gtk::Widget* site, AiChatDropHint hint);

    Gtk::Widget& target_;
    AiChatComposerDropHandlers handlers_;
    std::vector<sigc::connection> connections_;
    std::vector<std::pair<Gtk::Widget*, Glib::RefPtr<Gtk::TargetList>>> inner_;
    std::map<Gtk::Widget*, AiChatDropHint> hovered_;
    AiChatDropHint hint_ = AiChatDropHint::none;
};

}  // namespace kestrova::ai
