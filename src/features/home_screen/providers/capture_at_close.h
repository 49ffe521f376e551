// The home's capture field as closing the window sees it: what is typed there lives in memory
// only until it is saved as a note, so the close asks about it first. The home screen that shows
// the field fills this in while it lives (`owner` is that screen) and empties it as it goes.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "core/async/task.h"
#include "core/state/providers.h"

namespace kestrova::home {

struct CaptureAtClose {
    const void* owner = nullptr;
    // The field's text now.
    std::function<std::string()> text;
    // Saves the text through the capture's own save; when the database refuses it, the text is
    // kept in a copy that the next start offers back. True once it is stored or copied (the
    // window may close), false when neither took it (it is back in the field).
    std::function<Task<bool>()> saveAsNote;
};

// One per application: the close guard reads it.
extern const Provider<std::shared_ptr<CaptureAtClose>> captureAtCloseProvider;

}  // namespace kestrova::home
