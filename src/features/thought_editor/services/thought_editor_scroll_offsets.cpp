/*
 * Remembers how far each note is scrolled, in memory and in the database. A position is a pixel
 * offset, optionally joined by a ScrollPlace, which names a place in the text and is stored as
 * JSON. hydrateAll and ensureLoaded bring stored rows into offsets_ and places_; setOffset updates
 * these maps, then starts the database write without waiting for it. Both loaders suspend while
 * reading, so they hold a weak reference to alive_ and touch no member once it has expired.
 */
#include "features/thought_editor/services/thought_editor_scroll_offsets.h"

#include <nlohmann/json.hpp>

#include <cmath>

#include "core/json/json_reader.h"
#include "core/log/debug_log.h"
#include "db/tables/thought_editor_scroll_offsets.h"

namespace kestrova::thought_editor {
namespace {

// Pixel offsets closer together than this count as unchanged, and an offset no greater than this
// counts as the top.
constexpr double kMinimumOffset = 0.5;

// Takes the database and its own copies of the values, not the notifier, so a running write does
// not need that object. A failure is logged and not passed on; the position in memory stays as it
// is.
Task<void> persist(db::AppDatabase* database, std::int64_t id, double offset,
                   std::optional<std::string> position) {
    try {
        auto saving = db::saveThoughtEditorScrollOffset(*database, id, offset, std::move(position));
        co_await std::move(saving);
    } catch (...) {
        debugLog("\u26A0\uFE0F Failed to persist thought editor scroll offset for thought " +
                     std::to_string(id) + ": ",
                 {}, std::current_exception());
    }
}

Task<void> clearPersisted(db::AppDatabase* database, std::int64_t id) {
    try {
        auto deleting = db::deleteThoughtEditorScrollOffset(*database, id);
        co_await std::move(deleting);
    } catch (...) {
        debugLog("\u26A0\uFE0F Failed to clear thought editor scroll offset for thought " +
                     std::to_string(id) + ": ",
                 {}, std::current_exception());
    }
}

std::optional<TextPlace> textPlaceOf(const nlohmann::json& pair) {
    // Exactly two unsigned numbers are accepted: [3, 17] becomes block 3, offset 17, while [3],
    // [3, -1] and [3, 1.5] give no value. The array and size checks come first because the element
    // accesses rely on them.
    if (!pair.is_array() || pair.size() != 2 || !pair[0].is_number_unsigned() ||
        !pair[1].is_number_unsigned()) {
        return std::nullopt;
    }
    return TextPlace{pair[0].get<std::size_t>(), pair[1].get<std::size_t>()};
}

std::optional<ScrollPlace> placeOf(const std::optional<std::string>& position) {
    return position ? decodeScrollPlace(*position) : std::nullopt;
}

}  // namespace

std::string encodeScrollPlace(const ScrollPlace& place) {
    // JSON has no infinity or NaN, and dump would write null for them, so a below that is not
    // finite is stored as 0.
    nlohmann::json out = {{"top", {place.top.block, place.top.offset}},
                          {"below", std::isfinite(place.below) ? place.below : 0.0}};
    if (place.caret) {
        out["caret"] = {place.caret->block, place.caret->offset};
    }
    return out.dump();
}

std::optional<ScrollPlace> decodeScrollPlace(std::string_view text) {
    const auto in = readJsonOrDiscarded<nlohmann::json>(text);
    // The key is checked first because operator[] on a const JSON object requires it to exist.
    if (!in.is_object() || !in.contains("top")) {
        return std::nullopt;
    }
    const auto top = textPlaceOf(in["top"]);
    if (!top) {
        return std::nullopt;
    }
    // Apart from top, the parts are optional: a missing below reads as 0, a negative one is raised
    // to 0, and a malformed caret is dropped while the place is kept.
    ScrollPlace place{*top, 0, std::nullopt};
    if (const auto below = in.find("below"); below != in.end() && below->is_number()) {
        place.below = std::max(0.0, below->get<double>());
    }
    if (const auto caret = in.find("caret"); caret != in.end()) {
        place.caret = textPlaceOf(*caret);
    }
    return place;
}

ThoughtEditorScrollOffsetsNotifier::ThoughtEditorScrollOffsetsNotifier(db::AppDatabase& database)
    : db_(database) {}

void ThoughtEditorScrollOffsetsNotifier::changed() {
    if (listener_) {
        listener_();
    }
}

Task<void> ThoughtEditorScrollOffsetsNotifier::hydrateAll() {
    if (hydrateStarted_) {
        co_return;
    }
    // Set before the first suspension, so a second call made during the read returns at once.
    hydrateStarted_ = true;
    const std::weak_ptr<bool> alive = alive_;
    try {
        auto reading = db::getAllThoughtEditorScrollPlaces(db_);
        std::map<std::int64_t, db::StoredScrollPlace> stored = co_await std::move(reading);
        if (alive.expired() || stored.empty()) {
            co_return;
        }
        std::map<std::int64_t, double> loaded;
        std::map<std::int64_t, ScrollPlace> places;
        for (const auto& [id, row] : stored) {
            loaded[id] = row.offset;
            if (auto place = placeOf(row.position)) {
                places[id] = *place;
            }
        }
        // Offsets already in memory win over those read. The stored place is dropped with its
        // offset: if 120 with a place is stored and 40 without one is in memory, the result is 40
        // and no place. The next loop puts the places held in memory back.
        for (const auto& [id, offset] : offsets_) {
            loaded[id] = offset;
            places.erase(id);
        }
        for (const auto& [id, place] : places_) {
            places[id] = place;
        }
        offsets_ = std::move(loaded);
        places_ = std::move(places);
        changed();
    } catch (...) {
        debugLog("\u26A0\uFE0F Failed to hydrate thought editor scroll offsets: ", {},
                 std::current_exception());
    }
}

Task<void> ThoughtEditorScrollOffsetsNotifier::ensureLoaded(std::int64_t thoughtId) {
    if (offsets_.contains(thoughtId) || loading_.contains(thoughtId)) {
        co_return;
    }
    // Marks the note while its read runs, so overlapping calls for it start one read.
    loading_.insert(thoughtId);
    const std::weak_ptr<bool> alive = alive_;
    std::optional<db::StoredScrollPlace> stored;
    try {
        auto reading = db::getThoughtEditorScrollPlace(db_, thoughtId);
        stored = co_await std::move(reading);
    } catch (...) {
        debugLog("\u26A0\uFE0F Failed to load thought editor scroll offset for thought " +
                     std::to_string(thoughtId) + ": ",
                 {}, std::current_exception());
    }
    // This comes before the first use of a member after the wait, as the notifier may have been
    // destroyed meanwhile.
    if (alive.expired()) {
        co_return;
    }
    // A failed read also gets here, so a later call can try again.
    loading_.erase(thoughtId);
    if (!stored || !std::isfinite(stored->offset)) {
        co_return;
    }
    const double value = stored->offset <= 0 ? 0 : stored->offset;
    const auto known = offsets_.find(thoughtId);
    auto place = placeOf(stored->position);
    if (place) {
        // An offset that appeared during the read is kept, and the stored place is then left
        // unused.
        if (known == offsets_.end()) {
            offsets_[thoughtId] = value;
            places_[thoughtId] = *place;
            changed();
        }
    } else if (value > kMinimumOffset &&
               (known == offsets_.end() || std::abs(known->second - value) >= kMinimumOffset)) {
        offsets_[thoughtId] = value;
        places_.erase(thoughtId);
        changed();
    }
}

std::optional<double> ThoughtEditorScrollOffsetsNotifier::offsetFor(std::int64_t thoughtId) const {
    const auto it = offsets_.find(thoughtId);
    return it == offsets_.end() ? std::nullopt : std::optional<double>(it->second);
}

std::optional<ScrollPlace> ThoughtEditorScrollOffsetsNotifier::placeFor(
    std::int64_t thoughtId) const {
    const auto it = places_.find(thoughtId);
    return it == places_.end() ? std::nullopt : std::optional<ScrollPlace>(it->second);
}

void ThoughtEditorScrollOffsetsNotifier::setOffset(std::int64_t thoughtId, double offset,
                                                   std::optional<ScrollPlace> place) {
    if (!std::isfinite(offset)) {
        return;
    }
    const double value = offset < 0 ? 0 : offset;
    const auto known = offsets_.find(thoughtId);
    const auto knownPlace = places_.find(thoughtId);
    // With a place, the place decides: a long note's pixels move while its lines above are laid
    // out, and a view that has not reached its place yet reads none of them.
    if (place ? knownPlace != places_.end() && knownPlace->second == *place
              : known != offsets_.end() && std::abs(known->second - value) < kMinimumOffset) {
        // Without a place, 100.3 after 100 is ignored and 100.5 is stored. With one, an equal
        // place ends the call whatever the offset is.
        return;
    }
    // The top is kept as the absence of an entry, in memory and in the database, so an offset of
    // exactly 0.5 without a place leads to the removal below.
    const bool atTop = place ? place->top == TextPlace{} && place->below < kMinimumOffset
                             : value <= kMinimumOffset;
    if (!atTop) {
        offsets_[thoughtId] = value;
        if (place) {
            places_[thoughtId] = *place;
        } else if (knownPlace != places_.end()) {
            // A place from an earlier call would no longer match the new pixel offset.
            places_.erase(knownPlace);
        }
        changed();
        spawn(persist(&db_, thoughtId, value,
                      place ? std::optional<std::string>(encodeScrollPlace(*place)) : std::nullopt),
              "scroll offset write");
        return;
    }
    if (knownPlace != places_.end()) {
        places_.erase(knownPlace);
    }
    if (known != offsets_.end()) {
        offsets_.erase(known);
        changed();
    }
    // The delete is sent even when nothing was known in memory, since a stored row may not have
    // been loaded yet.
    spawn(clearPersisted(&db_, thoughtId), "scroll offset clear");
}

}  // namespace kestrova::thought_editor
