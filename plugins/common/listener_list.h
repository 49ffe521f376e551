// Listeners of one kind of event, each registration ended by its Subscription. Listeners may
// subscribe or unsubscribe (themselves or others) while being told; one that is removed before
// its turn is not told.
#pragma once

#include "engine/plugins/platform_types.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace kestrova::platform::plugin {

template <class... Args>
class ListenerList {
  public:
    using Listener = std::function<void(Args...)>;

    Subscription add(Listener listener) {
        const std::uint64_t id = state_->nextId++;
        state_->byId.emplace(id, std::move(listener));
        std::weak_ptr<State> weak = state_;
        return Subscription([weak, id] {
            if (auto state = weak.lock())
                state->byId.erase(id);
        });
    }

    void notify(const Args&... args) {
        auto state = state_;  // a listener may destroy the owner of this list
        std::vector<std::uint64_t> ids;
        ids.reserve(state->byId.size());
        for (const auto& entry : state->byId)
            ids.push_back(entry.first);
        for (std::uint64_t id : ids) {
            auto it = state->byId.find(id);
            if (it == state->byId.end())
                continue;
            Listener listener = it->second;  // survives an unsubscribe during the call
            listener(args...);
        }
    }

    bool empty() const { return state_->byId.empty(); }

  private:
    struct State {
        std::uint64_t nextId = 1;
        std::map<std::uint64_t, Listener> byId;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace kestrova::platform::plugin
