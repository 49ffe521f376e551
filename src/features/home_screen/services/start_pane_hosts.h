// The start pane's doors to features that live elsewhere: the AI chat ("Ask AI") and the star
// map ("Star map"). Each feature registers its host here when it starts; until one has, its
// action does not show, so the start pane never offers a button that leads nowhere.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/state/notifier.h"

namespace kestrova::home {

class AiChatStartHost {
  public:
    virtual ~AiChatStartHost() = default;
    // Whether the AI surfaces are switched on (the action shows only then).
    virtual bool aiSurfacesEnabled() const = 0;
    virtual void openChat() = 0;
};

// A launcher's box in window coordinates, logical pixels.
struct StarMapLaunchBox {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
};

class StarMapStartHost {
  public:
    virtual ~StarMapStartHost() = default;
    // Whether the optional star map view is switched on (the action shows only then).
    virtual bool starMapSwitchedOn() const = 0;
    // Opens the star map growing out of `origin` (none: the plain page fade); `closed` runs once
    // it has gone again (the start pane's content stays faded out until then).
    virtual void openStarMap(std::optional<StarMapLaunchBox> origin,
                             std::function<void()> closed) = 0;
};

struct StartPaneHosts {
    std::shared_ptr<AiChatStartHost> aiChat;
    std::shared_ptr<StarMapStartHost> starMap;
    // Bumped when a host's switch changed, so the start pane asks again.
    int revision = 0;
    bool operator==(const StartPaneHosts&) const = default;
};

class StartPaneHostsNotifier : public Notifier<StartPaneHosts> {
  public:
    StartPaneHosts build() override { return {}; }
    // A null host takes the action away again.
    void setAiChat(std::shared_ptr<AiChatStartHost> host);
    void setStarMap(std::shared_ptr<StarMapStartHost> host);
    // A host's switch changed.
    void refresh();
};

inline const auto startPaneHostsProvider =
    NotifierProvider<StartPaneHostsNotifier>({.name = "startPaneHostsProvider"});

enum class StartPaneActionKind { newNote, searchNotes, askAi, starMap };

// In the order they show: New note and Search notes always, Ask AI while the AI surfaces are
// on, Star map while the star map view is on (each only with a registered host).
std::vector<StartPaneActionKind> startPaneActions(const StartPaneHosts& hosts);

}  // namespace kestrova::home
