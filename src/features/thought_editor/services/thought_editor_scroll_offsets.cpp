#include "features/thought_editor/services/thought_editor_scroll_offsets.h"

#include <cmath>

#include "core/log/debug_log.h"
#include "db/tables/thought_editor_scroll_offsets.h"

namespace kestrova::thought_editor {
namespace {

constexpr double kMinimumOffset = 0.5;

Task<void> persist(db::AppDatabase* database, std::int64_t id, double offset) {
    try {
        auto saving = db::saveThoughtEditorScrollOffset(*database, id, offset);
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

}  // namespace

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
    hydrateStarted_ = true;
    const std::weak_ptr<bool> alive = alive_;
    try {
        auto reading = db::getAllThoughtEditorScrollOffsets(db_);
        std::map<std::int64_t, double> loaded = co_await std::move(reading);
        if (alive.expired() || loaded.empty()) {
            co_return;
        }
        for (const auto& [id, offset] : offsets_) {
            loaded[id] = offset;
        }
        offsets_ = std::move(loaded);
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
    loading_.insert(thoughtId);
    const std::weak_ptr<bool> alive = alive_;
    std::optional<double> stored;
    try {
        auto reading = db::getThoughtEditorScrollOffset(db_, thoughtId);
        stored = co_await std::move(reading);
    } catch (...) {
        debugLog("\u26A0\uFE0F Failed to load thought editor scroll offset for thought " +
                     std::to_string(thoughtId) + ": ",
                 {}, std::current_exception());
    }
    if (alive.expired()) {
        co_return;
    }
    loading_.erase(thoughtId);
    if (!stored || !std::isfinite(*stored)) {
        co_return;
    }
    const double value = *stored <= 0 ? 0 : *stored;
    const auto known = offsets_.find(thoughtId);
    if (value > kMinimumOffset &&
        (known == offsets_.end() || std::abs(known->second - value) >= kMinimumOffset)) {
        offsets_[thoughtId] = value;
        changed();
    }
}

std::optional<double> ThoughtEditorScrollOffsetsNotifier::offsetFor(std::int64_t thoughtId) const {
    const auto it = offsets_.find(thoughtId);
    return it == offsets_.end() ? std::nullopt : std::optional<double>(it->second);
}

void ThoughtEditorScrollOffsetsNotifier::setOffset(std::int64_t thoughtId, double offset) {
    if (!std::isfinite(offset)) {
        return;
    }
    const double value = offset < 0 ? 0 : offset;
    const auto known = offsets_.find(thoughtId);
    if (known != offsets_.end() && std::abs(known->second - value) < kMinimumOffset) {
        return;
    }
    if (value > kMinimumOffset) {
        offsets_[thoughtId] = value;
        changed();
        spawn(persist(&db_, thoughtId, value), "scroll offset write");
        return;
    }
    if (known != offsets_.end()) {
        offsets_.erase(known);
        changed();
    }
    spawn(clearPersisted(&db_, thoughtId), "scroll offset clear");
}

}  // namespace kestrova::thought_editor
