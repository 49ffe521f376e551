// A request for the capture box from outside the home screen (a later start with --capture, the
// desktop's Quick Capture): it stays pending until a home screen takes it and puts the keyboard
// in the capture field, so one made before the home screen exists is not lost.
#pragma once

#include "core/state/providers.h"

namespace kestrova::home {

class CaptureRequestNotifier : public Notifier<bool> {
  public:
    bool build() override { return false; }

    void request() { setState(true); }
    // True once for each pending request.
    bool take() {
        if (!state()) {
            return false;
        }
        setState(false);
        return true;
    }
};

inline const auto captureRequestProvider =
    NotifierProvider<CaptureRequestNotifier>({.name = "captureRequestProvider"});

}  // namespace kestrova::home
