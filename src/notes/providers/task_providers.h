// The checklist lines of every note as tasks for the task board, and the two processing-pane
// holders of the note rows (which note's pane is open; whether the selection's pane is asked
// for).
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "core/state/providers.h"
#include "notes/logic/embedded_tasks.h"

namespace kestrova::notes {

// Open and ticked lines of live, unarchived notes the vault does not hide, in row order.
extern const StreamProvider<std::vector<EmbeddedTaskItem>> embeddedTasksProvider;

class ProcessingThoughtNotifier : public Notifier<std::optional<std::int64_t>> {
  public:
    std::optional<std::int64_t> build() override { return std::nullopt; }
    void set(std::optional<std::int64_t> thoughtId) { setState(thoughtId); }
};

class MultiProcessingRequestNotifier : public Notifier<bool> {
  public:
    bool build() override { return false; }
    void set(bool requested) { setState(requested); }
};

inline const auto processingThoughtIdProvider =
    NotifierProvider<ProcessingThoughtNotifier>({.name = "processingThoughtIdProvider"});
inline const auto multiProcessingRequestProvider =
    NotifierProvider<MultiProcessingRequestNotifier>({.name = "multiProcessingRequestProvider"});

}  // namespace kestrova::notes
