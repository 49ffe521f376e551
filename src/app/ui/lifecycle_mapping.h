// The window's lifecycle state in the form a subsystem keeps it: each keeps its own enumeration
// (so none includes the shell's), with the same five names.
#pragma once

#include "app/root/root_ports.h"

namespace kestrova::app {

template <typename To>
constexpr To lifecycleAs(AppLifecycleState state) {
    switch (state) {
        case AppLifecycleState::resumed:
            return To::resumed;
        case AppLifecycleState::inactive:
            return To::inactive;
        case AppLifecycleState::hidden:
            return To::hidden;
        case AppLifecycleState::paused:
            return To::paused;
        case AppLifecycleState::detached:
            break;
    }
    return To::detached;
}

}  // namespace kestrova::app
