// Makes a composer widget take notes dragged from the note list (they become chat context) and
// files or image data dragged in from outside (they become images after their checks). The drop is
// finished without asking the source to delete anything, so a file manager's move never removes a
// file.
#pragma once

#include <gtkmm/widget.h>

#include <cstdint>
#include <functional>
#include <string>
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
    void setHover(bool over);

    Gtk::Widget& target_;
    AiChatComposerDropHandlers handlers_;
    std::vector<sigc::connection> connections_;
    bool over_ = false;
};

}  // namespace kestrova::ai
