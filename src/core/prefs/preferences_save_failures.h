// The process-wide report of preference saves that fail. Every preferences store saves in the
// background and nobody waits for it, so the app installs one handler here to tell the user that
// a setting did not stick. Called on the saving thread; the handler must hop to the main loop.
#pragma once

#include <exception>
#include <functional>

namespace kestrova {

// Replaces the handler; an empty one stops the reports.
void setPreferencesSaveFailureHandler(std::function<void(std::exception_ptr)> handler);
// What the stores call after a save failed.
void reportPreferencesSaveFailure(const std::exception_ptr& error);

}  // namespace kestrova
