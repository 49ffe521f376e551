// The app-wide holder of the note multi-selection (empty at every launch, never stored).
#pragma once

#include <cstdint>
#include <set>
#include <vector>

#include "core/state/providers.h"
#include "notes/logic/thought_multi_selection.h"

namespace kestrova::home {

// The selection rules live in the free functions of the same namespace; this class applies them to
// the current state and stores the result.
class ThoughtMultiSelectionNotifier : public Notifier<ThoughtMultiSelection> {
  public:
    ThoughtMultiSelection build() override { return {}; }

    void clear() {
        // An anchor can be set while nothing is selected, so it is tested as well.
        if (!state().isEmpty() || state().anchorId) {
            setState({});
        }
    }
    void toggle(std::int64_t id, const std::vector<std::int64_t>& openIds) {
        setState(toggleSelection(state(), id, openIds));
    }
    void selectRange(const std::vector<std::int64_t>& visibleIds,
                     const std::vector<std::int64_t>& openIds, std::int64_t id) {
        // The home:: prefix is needed: inside the class the plain name finds the member, not the
        // free function.
        publish(home::selectRange(state(), visibleIds, openIds, id));
    }
    void removeIds(const std::set<std::int64_t>& ids) { publish(home::removeIds(state(), ids)); }
    void retainIds(const std::set<std::int64_t>& listed) {
        publish(home::retainIds(state(), listed));
    }

  private:
    // Drops an unchanged result, so retaining ids that are all still listed sets no new state.
    void publish(ThoughtMultiSelection next) {
        if (!(next == state())) {
            setState(std::move(next));
        }
    }
};

inline const auto thoughtMultiSelectionProvider =
    NotifierProvider<ThoughtMultiSelectionNotifier>({.name = "thoughtMultiSelectionProvider"});

}  // namespace kestrova::home
