// Dropping notes onto a note from the home screen: the target becomes an insight (or takes more
// sources), one note at a time in the order given. Notes that fail (an insight, a source of
// another insight, a missing note) are skipped; notes already in the target change nothing. The
// texts of the snackbar that ends the drop and of its "Undo" live here too.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/async/task.h"
#include "db/gen/thoughts.h"
#include "notes/repositories/insights_repository.h"

namespace kestrova::home {

struct AbsorbResult {
    std::vector<std::int64_t> absorbed;  // in the order given
    std::vector<std::int64_t> skipped;   // already in the target, or failed
    bool created = false;                // the drop turned a plain note into an insight
    int failed = 0;
};

Task<AbsorbResult> absorbThoughts(notes::InsightsRepository& repository,
                                  std::vector<std::int64_t> sources, std::int64_t target);
// Takes the absorbed notes back out of the target; gives how many went back.
Task<std::size_t> undoAbsorbs(notes::InsightsRepository& repository, std::int64_t target,
                              std::vector<std::int64_t> absorbed);

struct AbsorbSnackbar {
    std::string message;  // empty: nothing to say
    bool isError = false;
    bool offersUndo = false;
};
// One dragged note: "Created insight" / "Thought added to"; a group: "Created insight from
// 2 notes" / "2 notes added to"; an error when nothing was absorbed and something failed.
AbsorbSnackbar absorbSnackbar(const AbsorbResult& result, bool group);
AbsorbSnackbar undoAbsorbSnackbar(std::size_t undone, std::size_t attempted, bool group,
                                  bool created);

// The target's name in the snackbar: title, else preview, else the plain text (or markdown);
// "Insight" when all are blank; cut to 70 characters and "..." past 73.
std::string insightTargetLabel(const db::Thought& target);

// How long the target keeps its absorbing look after the drop: 2350 ms when a note went in,
// 200 ms when nothing changed.
inline constexpr int kAbsorbHighlightMs = 2350;
inline constexpr int kAbsorbNoopHighlightMs = 200;

}  // namespace kestrova::home
