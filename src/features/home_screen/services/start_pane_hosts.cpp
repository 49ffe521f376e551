/*
 * Each setter copies the current state, changes the copy and publishes it with a higher
 * `revision`; `startPaneActions` derives the buttons from such a state, asking each registered
 * host at that moment whether its feature is on.
 */
#include "features/home_screen/services/start_pane_hosts.h"

namespace kestrova::home {

void StartPaneHostsNotifier::setAiChat(std::shared_ptr<AiChatStartHost> host) {
    StartPaneHosts next = state();
    next.aiChat = std::move(host);
    ++next.revision;
    setState(std::move(next));
}

void StartPaneHostsNotifier::setStarMap(std::shared_ptr<StarMapStartHost> host) {
    StartPaneHosts next = state();
    next.starMap = std::move(host);
    ++next.revision;
    setState(std::move(next));
}

void StartPaneHostsNotifier::refresh() {
    StartPaneHosts next = state();
    // The host pointers stay equal when only a switch flips, so the raised revision, say 4 to 5,
    // is what makes the new state differ.
    ++next.revision;
    setState(std::move(next));
}

std::vector<StartPaneActionKind> startPaneActions(const StartPaneHosts& hosts) {
    std::vector<StartPaneActionKind> actions{StartPaneActionKind::newNote,
                                             StartPaneActionKind::searchNotes};
    if (hosts.aiChat && hosts.aiChat->aiSurfacesEnabled())
        actions.push_back(StartPaneActionKind::askAi);
    if (hosts.starMap && hosts.starMap->starMapSwitchedOn())
        actions.push_back(StartPaneActionKind::starMap);
    return actions;
}

}  // namespace kestrova::home
