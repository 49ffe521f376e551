// ThoughtEditorScrollOffsetsNotifier: where the user last left each note, in logical pixels from
// the top of the document (without the layout's top inset) and, from an editor that knows it, as
// a place in the text (the first line shown and the caret), kept in memory and in
// `thought_editor_scroll_offsets`. A long note's lines are laid out over many frames after it
// opens, so only the text place brings it back where it was; rows of older versions hold the
// pixels alone. Offsets of 0.5 or less are never stored: scrolling back to the top deletes the
// note's row. One per process; main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "core/async/task.h"
#include "db/app_database.h"

namespace kestrova::thought_editor {

// A place in a note's text: a block by its index in the document (ids of a note read from its
// Markdown are new at each read) and a character of it.
struct TextPlace {
    std::size_t block = 0;
    std::size_t offset = 0;
    friend bool operator==(const TextPlace&, const TextPlace&) = default;
};

// The first line shown (the character that starts it, and how far the view's top lay below the
// line's top) and the caret.
struct ScrollPlace {
    TextPlace top;
    double below = 0;
    std::optional<TextPlace> caret;
    friend bool operator==(const ScrollPlace&, const ScrollPlace&) = default;
};

// What a view can tell of the place it shows: not settled while a note it opens has not yet had
// its stored place brought back (nothing is remembered then), else the place (none: the view
// knows only pixels).
struct ScrollPlaceReading {
    bool settled = true;
    std::optional<ScrollPlace> place;
};

// The stored form of a place (the row's `position`), and back: none for a text that is not one.
std::string encodeScrollPlace(const ScrollPlace& place);
std::optional<ScrollPlace> decodeScrollPlace(std::string_view text);

class ThoughtEditorScrollOffsetsNotifier {
  public:
    explicit ThoughtEditorScrollOffsetsNotifier(db::AppDatabase& database);

    // Loads every stored offset once; values set since start-up win.
    Task<void> hydrateAll();
    // Loads one note's row unless its offset is known or already being loaded.
    Task<void> ensureLoaded(std::int64_t thoughtId);
    std::optional<double> offsetFor(std::int64_t thoughtId) const;
    // The text place stored with the offset, when there is one.
    std::optional<ScrollPlace> placeFor(std::int64_t thoughtId) const;
    // Ignores non-finite values and changes under 0.5 (with a place: changes of the place);
    // stores above 0.5, forgets at or below.
    void setOffset(std::int64_t thoughtId, double offset,
                   std::optional<ScrollPlace> place = std::nullopt);

    const std::map<std::int64_t, double>& offsets() const { return offsets_; }
    void setListener(std::function<void()> listener) { listener_ = std::move(listener); }

  private:
    void changed();

    db::AppDatabase& db_;
    std::map<std::int64_t, double> offsets_;
    std::map<std::int64_t, ScrollPlace> places_;
    bool hydrateStarted_ = false;
    std::set<std::int64_t> loading_;
    std::function<void()> listener_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace kestrova::thought_editor
