// The flows through which any view shows sensitive notes, makes sure they are shown before it
// acts on a sensitive item, or asks for the PIN before a guarded action; and the PIN's set-up,
// change, removal and reset. `context` is the view that asks: the prompt opens over its window,
// and a flow stops when the view is gone.
#pragma once

#include <gtkmm/widget.h>

#include <optional>
#include <string>

#include "core/async/task.h"
#include "core/state/provider_container.h"

namespace kestrova::sensitive {

Task<bool> requestSensitiveUnlock(ProviderContainer& container, Gtk::Widget& context);
Task<bool> ensureSensitiveShown(ProviderContainer& container, Gtk::Widget& context);
Task<bool> confirmSensitivePinIfSet(ProviderContainer& container, Gtk::Widget& context,
                                    std::string message);
Task<bool> resetForgottenPin(ProviderContainer& container, Gtk::Widget& context);
Task<bool> changeSensitivePin(ProviderContainer& container, Gtk::Widget& context);
Task<bool> removeSensitivePin(ProviderContainer& container, Gtk::Widget& context);
// The new PIN, or none when the user stopped on the way (the master password comes first).
Task<std::optional<std::string>> setUpSensitivePin(ProviderContainer& container,
                                                   Gtk::Widget& context);
Task<bool> ensureMasterPasswordForPin(ProviderContainer& container, Gtk::Widget& context);

}  // namespace kestrova::sensitive
