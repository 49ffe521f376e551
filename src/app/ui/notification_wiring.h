// Where the local notifications plug into the app: taps navigate through the router, the root's
// start-up chores and lifecycle reach the scheduler (and the desktop client's re-check on resume),
// and the sync runners ask it to replan.
#pragma once

#include <functional>
#include <vector>

#include "app/root/root_ports.h"
#include "core/state/providers.h"

namespace kestrova::app {

// Taps go to the app's router by route name, replacing the location.
std::vector<ProviderOverride> notificationContainerOverrides();
// startNotificationScheduler (the scheduler, started without waiting) and dailyRecall.
void connectNotifications(RootServices& services, ProviderContainer& container);
// What a manual pass calls after it succeeded.
std::function<void()> notificationReplanner(ProviderContainer& container);

}  // namespace kestrova::app
