// A close the system asks for (SIGTERM: a logout, a service manager's stop, a shutdown) cannot
// wait for an answer: nobody may be there to give one, and the process is ended soon after. The
// close keeps what it would ask about instead (the close guard reads this), and a question
// already showing is answered the same way at the request.
#pragma once

#include <sigc++/signal.h>

namespace kestrova::app {

class SystemCloseRequest {
  public:
    bool requested() const noexcept { return requested_; }
    // Once; later requests change nothing.
    void request() {
        if (!requested_) {
            requested_ = true;
            requested_signal_.emit();
        }
    }
    sigc::signal<void()>& signalRequested() { return requested_signal_; }

  private:
    bool requested_ = false;
    sigc::signal<void()> requested_signal_;
};

}  // namespace kestrova::app
