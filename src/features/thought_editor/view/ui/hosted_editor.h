// What a pane asks of the note editor it hosts: to hear when the editor opened another note in
// place (a note link, back or forward), so the pane's tab follows without making a new editor.
#pragma once

#include <cstdint>
#include <functional>

namespace kestrova::home {

class HostedEditor {
  public:
    virtual ~HostedEditor() = default;
    virtual void setNavigationListener(std::function<void(std::int64_t thoughtId)> listener) = 0;
};

}  // namespace kestrova::home
