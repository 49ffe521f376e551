// ThoughtEditorScrollOffsetsNotifier: where the user last left each note, in logical pixels from
// the top of the document (without the layout's top inset), kept in memory and in
// `thought_editor_scroll_offsets`. Offsets of 0.5 or less are never stored: scrolling back to the
// top deletes the note's row. One per process; main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>

#include "core/async/task.h"
#include "db/app_database.h"

namespace kestrova::thought_editor {

class ThoughtEditorScrollOffsetsNotifier {
  public:
    explicit ThoughtEditorScrollOffsetsNotifier(db::AppDatabase& database);

    // Loads every stored offset once; values set since start-up win.
    Task<void> hydrateAll();
    // Loads one note's row unless its offset is known or already being loaded.
    Task<void> ensureLoaded(std::int64_t thoughtId);
    std::optional<double> offsetFor(std::int64_t thoughtId) const;
    // Ignores non-finite values and changes under 0.5; stores above 0.5, forgets at or below.
    void setOffset(std::int64_t thoughtId, double offset);

    const std::map<std::int64_t, double>& offsets() const { return offsets_; }
    void setListener(std::function<void()> listener) { listener_ = std::move(listener); }

  private:
    void changed();

    db::AppDatabase& db_;
    std::map<std::int64_t, double> offsets_;
    bool hydrateStarted_ = false;
    std::set<std::int64_t> loading_;
    std::function<void()> listener_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace kestrova::thought_editor
