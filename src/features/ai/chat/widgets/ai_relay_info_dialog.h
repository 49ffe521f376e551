// The "AI Relay & Data Handling" dialog: an information icon and the title over the paragraphs
// of aiRelayInfoParagraphs in a scrolled text, at most 620 wide, and "Close". `cloudAiOn` is
// whether cloud AI answers for this user now (cloudAiAvailableProvider), `ownServer` whether an
// Ollama endpoint is set (ollamaEndpointProvider).
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/dialog.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

namespace kestrova::ai {

class AiRelayInfoView : public Gtk::Box {
  public:
    explicit AiRelayInfoView(bool cloudAiOn, bool ownServer = false);
    const Gtk::Label& text() const { return text_; }

  private:
    Gtk::Label text_;
};

// Shown modal over `parent`; it is destroyed once closed. The reference lives until then.
Gtk::Dialog& showAiRelayInfo(Gtk::Window& parent, bool cloudAiOn, bool ownServer = false);

}  // namespace kestrova::ai
