/*
 * Keeps one Festive value in step with the preferences, the friendship and the current day. Each
 * of these inputs refreshes its own cached copy and then goes through rederive(), which publishes
 * only a real difference. Once startSync() has supplied a store, friendship changes are also
 * written to it, and table changes read the row back. That work is asynchronous and may finish
 * after the runtime is gone, so its callbacks check a shared flag first.
 */
#include "features/festive/festive_runtime.h"

#include <exception>

#include "core/prefs/preferences_store.h"
#include "features/festive/companion_friendship_store.h"

namespace kestrova::festive {

namespace {

// The cast keeps the low 32 bits, so a colour stored as a negative number still works: -1 becomes
// 0xFFFFFFFF.
std::optional<Argb> colourAt(const PreferencesStore& prefs, std::string_view key) {
    const auto v = prefs.getInt(key);
    return v ? std::optional(static_cast<Argb>(static_cast<std::uint32_t>(*v))) : std::nullopt;
}

std::string describe(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown error";
    }
}

// All parameters are taken by value so that the coroutine owns them and the write can finish
// without the runtime. Exceptions end here as a log line, since the task is spawned and not
// awaited.
Task<void> pushRecord(std::shared_ptr<CompanionFriendshipStore> store,
                      CompanionFriendshipRecord record,
                      std::function<void(const std::string&)> log) {
    try {
        co_await store->saveLocal(std::move(record));
    } catch (...) {
        if (log) {
            log("Companion friendship write failed: " + describe(std::current_exception()));
        }
    }
}

Task<void> pullRecord(std::shared_ptr<CompanionFriendshipStore> store,
                      std::function<void(StoredFriendship)> adopt,
                      std::function<void(const std::string&)> log) {
    try {
        auto row = co_await store->read();
        // No stored row leaves the current friendship as it is. An exception thrown by `adopt` is
        // caught below too.
        if (row) {
            adopt(std::move(*row));
        }
    } catch (...) {
        if (log) {
            log("Companion friendship read failed: " + describe(std::current_exception()));
        }
    }
}

}  // namespace

// A missing fun flag counts as off. The other settings stay empty when missing, so that
// deriveFestive can apply its own fallbacks.
FestivePreferences readFestivePreferences(const PreferencesStore& prefs) {
    FestivePreferences p;
    p.fun = prefs.getBool(kFunKey).value_or(false);
    p.alwaysShowBat = prefs.getBool(kAlwaysShowBatKey);
    p.showCat = prefs.getBool(kShowCatKey);
    p.batColor = colourAt(prefs, kBatColorKey);
    p.catColor = colourAt(prefs, kCatColorKey);
    if (const auto skin = prefs.getString(kCatSkinKey)) {
        p.catSkin = catSkinFromName(*skin);
    }
    return p;
}

// Without a preferences store there is no friendship controller either, and the state stays
// disabled. The clock and the preferences must be read before the first rederive().
FestiveRuntime::FestiveRuntime(FestiveRuntimeDeps deps) : deps_(std::move(deps)) {
    now_ = deps_.clock();
    if (deps_.prefs) {
        prefs_ = readFestivePreferences(*deps_.prefs);
        friendship_ =
            std::make_unique<CompanionFriendshipController>(deps_.prefs, deps_.friendshipSources);
        // A heart change can turn a companion on or off, hence the rederive. The push does nothing
        // until startSync() has run.
        friendship_->setListener([this](const CompanionFriendship&) {
            rederive();
            push();
        });
    }
    rederive();
    midnight_ = std::make_unique<FestiveMidnightRefresh>(deps_.timers, deps_.clock, [this] {
        // now_ is a snapshot, so it must be read again first or the old day would be derived once
        // more.
        now_ = deps_.clock();
        rederive();
    });
}

FestiveRuntime::~FestiveRuntime() {
    *alive_ = false;
}

void FestiveRuntime::rederive() {
    std::optional<FestiveFriendshipFacts> facts;
    if (friendship_) {
        const CompanionFriendship& f = friendship_->value();
        facts = FestiveFriendshipFacts{f.bat, f.cat, f.wildCatSkin};
    }
    Festive next = deriveFestive(prefs_, facts, now_);
    if (next == festive_) {
        return;  // an unchanged day or preference rebuilds nothing
    }
    // Stored before publishing, so a listener that calls festive() already sees the new state.
    festive_ = std::move(next);
    if (deps_.publish) {
        deps_.publish(festive_);
    }
}

void FestiveRuntime::preferencesChanged() {
    if (deps_.prefs) {
        prefs_ = readFestivePreferences(*deps_.prefs);
    }
    rederive();
}

void FestiveRuntime::accountChanged() {
    if (!friendship_) {
        return;
    }
    // friendship_ exists only when deps_.prefs does, so the dereference holds.
    resetFriendshipKeys(*deps_.prefs);
    friendship_->reload();
}

void FestiveRuntime::startSync(std::shared_ptr<CompanionFriendshipStore> store,
                               Stream<int> tableChanges) {
    if (store_ || !friendship_ || !store) {
        return;
    }
    // Set before listening, because pull() returns early without a store. The two calls at the end
    // do a first exchange without waiting for a change.
    store_ = std::move(store);
    watch_ = tableChanges.listen([this, alive = alive_](int) {
        if (*alive) {
            pull();
        }
    });
    push();
    pull();
}

void FestiveRuntime::push() {
    if (store_) {
        spawn(pushRecord(store_, friendship_->record(), deps_.debugLog), "festive friendship push");
    }
}

void FestiveRuntime::pull() {
    if (!store_) {
        return;
    }
    // The row arrives later, so the flag is checked before any member is touched.
    auto adopt = [this, alive = alive_](StoredFriendship row) {
        if (!*alive) {
            return;
        }
        const auto skin =
            row.record.wildCatSkin ? catSkinFromName(*row.record.wildCatSkin) : std::nullopt;
        friendship_->adoptStored(row.record.bat, row.record.cat, skin, row.record.wildCatSkinAt);
    };
    spawn(pullRecord(store_, std::move(adopt), deps_.debugLog), "festive friendship pull");
}

}  // namespace kestrova::festive
