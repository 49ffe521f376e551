/*
 * Decides whether the signed-in account may sync the notes held on this device. The owner comes
 * from the preferences or, when none is recorded there, from the newest settings row; a different
 * account is a mismatch only if the device holds data. A check either records the signed-in
 * account as owner or reports the mismatch to the notifier, which holds one at a time and tells
 * its listener when that changes. Records started on an account change form a chain through
 * pendingRecord_, and both lookups wait for it before reading the owner, so they see what it
 * wrote.
 */
#include "features/cloud_sync/engine/local_data_owner.h"

#include "db/app_database.h"

#include <utility>

namespace kestrova::cloud_sync {
namespace {

// Missing and blank text both come back as nullopt, so callers test for one case. For " ab " first
// is 1 and the last match is 2, which gives a length of 2 - 1 + 1 = 2.
std::optional<std::string> trimmed(const std::optional<std::string>& text) {
    if (!text) {
        return std::nullopt;
    }
    const auto first = text->find_first_not_of(" \t\r\n");
    if (first == std::string::npos) {
        return std::nullopt;
    }
    return text->substr(first, text->find_last_not_of(" \t\r\n") - first + 1);
}

}  // namespace

std::optional<LocalDataOwner> LocalDataOwnerService::readOwner() const {
    PreferencesStore* prefs = preferences_ ? preferences_() : nullptr;
    if (prefs == nullptr) {
        return std::nullopt;
    }
    // The id alone decides whether there is an owner: a stored email without an id is ignored.
    const auto id = trimmed(prefs->getString(kOwnerUserIdKey));
    if (!id) {
        return std::nullopt;
    }
    return LocalDataOwner{*id, trimmed(prefs->getString(kOwnerEmailKey))};
}

void LocalDataOwnerService::recordOwner(const std::string& userId,
                                        const std::optional<std::string>& email) {
    PreferencesStore* prefs = preferences_ ? preferences_() : nullptr;
    if (prefs == nullptr) {
        return;
    }
    prefs->setString(kOwnerUserIdKey, userId);
    if (const auto clean = trimmed(email)) {
        prefs->setString(kOwnerEmailKey, *clean);
    } else {
        // An email left from an earlier owner must not stay beside the new id.
        prefs->remove(kOwnerEmailKey);
    }
}

void LocalDataOwnerService::forgetOwner() {
    if (PreferencesStore* prefs = preferences_ ? preferences_() : nullptr) {
        prefs->remove(kOwnerUserIdKey);
        prefs->remove(kOwnerEmailKey);
    }
}

void AccountMismatchNotifier::report(const AccountMismatch& mismatch, bool userAsked) {
    // A mismatch already held blocks a new one even when the user asked; asking only overrides an
    // earlier dismissal. Dismissals are per direction: putting off "A->B" does not silence "B->A".
    if (current_ || (!userAsked && dismissed_.contains(mismatch.key()))) {
        return;
    }
    current_ = mismatch;
    tell();
}

void AccountMismatchNotifier::dismiss() {
    const bool held = current_.has_value();
    if (current_) {
        // The key has to be taken before current_ is reset, and the listener is told after it, so
        // it receives false.
        dismissed_.insert(current_->key());
    }
    current_.reset();
    if (held) {
        tell();
    }
}

void AccountMismatchNotifier::clear() {
    const bool held = current_.has_value();
    // Unlike dismiss, this also forgets earlier dismissals, so the same pair of accounts can be
    // reported again.
    dismissed_.clear();
    current_.reset();
    if (held) {
        tell();
    }
}

void AccountMismatchNotifier::tell() {
    if (listener_) {
        listener_(current_.has_value());
    }
}

LocalDataOwnerGuard::LocalDataOwnerGuard(std::shared_ptr<LocalDataOwnerService> owners,
                                         std::shared_ptr<db::AppDatabase> database,
                                         std::shared_ptr<AccountMismatchNotifier> mismatches,
                                         std::function<std::optional<std::string>()> signedInEmail)
    : owners_(std::move(owners)),
      database_(std::move(database)),
      mismatches_(std::move(mismatches)),
      signedInEmail_(std::move(signedInEmail)) {}

Task<bool> LocalDataOwnerGuard::localDataEmpty() {
    // One row in one of the three tables is enough to make the device count as not empty; the
    // rows' contents are not looked at.
    auto reading = database_->customSelect(
        "SELECT EXISTS(SELECT 1 FROM thoughts) OR EXISTS(SELECT 1 FROM rivers) OR "
        "EXISTS(SELECT 1 FROM ai_chats)");
    const auto rows = co_await std::move(reading);
    co_return rows.empty() || std::get<std::int64_t>(rows.front().value(0)) == 0;
}

Task<std::optional<std::string>> LocalDataOwnerGuard::inferredOwner() {
    // Only the newest row is consulted, with version and then id settling equal times. If its
    // value is NULL or blank there is no inferred owner, even when an older row names one.
    auto reading = database_->customSelect(
        "SELECT last_sync_prompt_user_id FROM user_settings ORDER BY updated_at DESC, version "
        "DESC, id DESC LIMIT 1");
    const auto rows = co_await std::move(reading);
    if (rows.empty() || !std::holds_alternative<std::string>(rows.front().value(0))) {
        co_return std::nullopt;
    }
    co_return trimmed(std::get<std::string>(rows.front().value(0)));
}

void LocalDataOwnerGuard::rememberLastAccount() {
    // The new completer replaces pendingRecord_ at once, so a check made right after this call
    // already waits for it. With two quick calls, the first record gets no predecessor and the
    // second gets the first's completer, which makes them run in order.
    auto mine = std::make_shared<Completer<void>>();
    // The guard stays while its record runs: an engine rebuilt meanwhile lets go of it.
    spawn(recordLastAccount(shared_from_this(), std::exchange(pendingRecord_, mine), mine),
          "last account record");
}

Task<void> LocalDataOwnerGuard::recordLastAccount(std::shared_ptr<LocalDataOwnerGuard> self,
                                                  std::shared_ptr<Completer<void>> previous,
                                                  std::shared_ptr<Completer<void>> mine) {
    if (previous) {
        auto waiting = previous->future();
        co_await std::move(waiting);
    }
    try {
        // A recorded owner is not overwritten here, and a device without notes gets none, so the
        // next account can still take it over.
        if (!self->owners_->readOwner()) {
            auto inferring = self->inferredOwner();
            const std::optional<std::string> inferred = co_await std::move(inferring);
            if (inferred) {
                auto probing = self->localDataEmpty();
                if (!(co_await std::move(probing))) {
                    self->owners_->recordOwner(*inferred, std::nullopt);
                }
            }
        }
    } catch (const std::exception&) {
        // The next check infers the owner as before; this record only runs ahead of a prompt.
    }
    // Reached after a caught failure as well; without it the next record and each waiting check
    // would hang.
    mine->complete();
    // If another record was queued meanwhile, pendingRecord_ holds its completer and must stay.
    if (self->pendingRecord_ == mine) {
        self->pendingRecord_.reset();
    }
}

Task<void> LocalDataOwnerGuard::recordingDone() {
    // The local copy keeps the completer alive while this waits, since the record may reset the
    // member. Waiting for the latest is enough, because it waited for those before it.
    if (const std::shared_ptr<Completer<void>> pending = pendingRecord_) {
        auto waiting = pending->future();
        co_await std::move(waiting);
    }
}

Task<std::optional<AccountMismatch>> LocalDataOwnerGuard::peekMismatch(std::string userId) {
    auto recorded = recordingDone();
    co_await std::move(recorded);
    std::optional<LocalDataOwner> owner = owners_->readOwner();
    if (!owner) {
        auto inferring = inferredOwner();
        if (auto id = co_await std::move(inferring)) {
            owner = LocalDataOwner{*id, std::nullopt};
        }
    }
    if (!owner || owner->userId == userId) {
        co_return std::nullopt;
    }
    auto probing = localDataEmpty();
    if (co_await std::move(probing)) {
        co_return std::nullopt;
    }
    co_return AccountMismatch{*owner, userId,
                              trimmed(signedInEmail_ ? signedInEmail_() : std::nullopt)};
}

// Remembers whether the owner was recorded or inferred, because the two are written back
// differently. With A recorded, B signed in and empty tables, B becomes the owner; with a single
// thought stored, the result is the mismatch "A->B" and A stays.
Task<std::optional<AccountMismatch>> LocalDataOwnerGuard::check(std::string userId,
                                                                bool userAsked) {
    auto recordedFirst = recordingDone();
    co_await std::move(recordedFirst);
    std::optional<LocalDataOwner> owner = owners_->readOwner();
    const bool recorded = owner.has_value();
    if (!owner) {
        auto inferring = inferredOwner();
        if (auto id = co_await std::move(inferring)) {
            owner = LocalDataOwner{*id, std::nullopt};
        }
    }
    const std::optional<std::string> email =
        trimmed(signedInEmail_ ? signedInEmail_() : std::nullopt);
    bool mismatch = false;
    if (owner && owner->userId != userId) {
        auto probing = localDataEmpty();
        mismatch = !(co_await std::move(probing));
    }
    if (!mismatch) {
        if (recorded && owner->userId == userId) {
            // A missing or blank sign-in email leaves the stored one in place, and an unchanged
            // one causes no write.
            if (email && email != owner->email) {
                owners_->recordOwner(userId, email);
            }
        } else {
            // Covers three cases: no owner was known, the inferred owner is this account, or
            // another account's device holds no data.
            owners_->recordOwner(userId, email);
        }
        co_return std::nullopt;
    }
    if (!recorded) {
        // Fixes the inferred owner in the preferences, so later checks no longer depend on the
        // settings row, which may come to name another account.
        owners_->recordOwner(owner->userId, std::nullopt);
    }
    AccountMismatch found{*owner, userId, email};
    if (mismatches_) {
        // The notifier may ignore the report, but the mismatch is returned either way, so a
        // dismissed prompt does not let the sync through.
        mismatches_->report(found, userAsked);
    }
    co_return found;
}

namespace {

// Taking the guard by value keeps it alive for as long as the check is suspended.
Task<std::optional<std::string>> checkOwner(std::shared_ptr<LocalDataOwnerGuard> guard,
                                            std::string userId, bool userAsked) {
    auto checking = guard->check(std::move(userId), userAsked);
    const std::optional<AccountMismatch> mismatch = co_await std::move(checking);
    co_return mismatch ? std::optional(mismatch->key()) : std::nullopt;
}

}  // namespace

std::function<Task<std::optional<std::string>>(std::string, bool)> ownerCheckOf(
    std::shared_ptr<LocalDataOwnerGuard> guard) {
    // The lambda is not a coroutine itself: it passes its captured guard on as an argument, so a
    // running check does not need the std::function to outlive it.
    return [guard](std::string userId, bool userAsked) {
        return checkOwner(guard, std::move(userId), userAsked);
    };
}

}  // namespace kestrova::cloud_sync
