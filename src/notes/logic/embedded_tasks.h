// Checklist lines inside note bodies, as tasks of their own for the task board. A line's state
// sits on the op that holds its line feed, so one op with several line feeds gives one item per
// line, and a line's text gathers every text insert since the previous line feed.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "db/gen/thoughts.h"
#include "db/query/sql_value.h"

namespace kestrova::notes {

struct EmbeddedTaskItem {
    db::Thought thought;
    std::int64_t index = 0;  // among the note's checklist lines, cancelled ones included
    std::string text;        // trailing white space removed
    bool checked = false;
    bool cancelled = false;
    // "<note id>:<index>", stable while the earlier checklist lines stay.
    std::string id() const { return std::to_string(thought.id) + ":" + std::to_string(index); }
    friend bool operator==(const EmbeddedTaskItem&, const EmbeddedTaskItem&) = default;
};

// nullopt when `decoded` is neither an op list nor an object with one.
std::optional<std::vector<EmbeddedTaskItem>> parseEmbeddedTaskItems(const db::Thought& note,
                                                                    const db::Json& decoded);
// The items of a "superdoc" note with readable body JSON; none otherwise.
std::vector<EmbeddedTaskItem> embeddedTasksOf(const db::Thought& note);
// The open and ticked lines of every live, unarchived note that `hides` does not hide.
std::vector<EmbeddedTaskItem> embeddedTasksOfRows(
    const std::vector<db::Thought>& rows, const std::function<bool(const db::Thought&)>& hides);

}  // namespace kestrova::notes
