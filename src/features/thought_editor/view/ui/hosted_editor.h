// What a pane asks of the note editor it hosts: to hear when the editor opened another note in
// place (a note link, back or forward), so the pane's tab follows without making a new editor;
// and to take the keyboard into the note's text when the pane opens a note for typing.
#pragma once

#include <cstdint>
#include <functional>

namespace kestrova::home {

class HostedEditor {
  public:
    virtual ~HostedEditor() = default;
    virtual void setNavigationListener(std::function<void(std::int64_t thoughtId)> listener) = 0;
    // The note's text takes the keyboard focus, now or once the note is shown (never the
    // title: keys typed into it would rename the note). False: the pane focuses the editor's
    // first control itself.
    virtual bool focusText() { return false; }
    // A blank note just made for typing: its title takes the keyboard, now or once the note is
    // shown, and so do the keys typed meanwhile. False: the pane focuses the editor as above.
    virtual bool focusTitle() { return false; }
};

}  // namespace kestrova::home
