/*
 * Stores the blocked kinds as a list of names under one preferences key and the held-deletions
 * flag under another. The object caches neither, so each question reads the store again, and a
 * change to one kind reads the whole set, alters it and writes it back. Queries answer "not
 * blocked" and changes do nothing when the store can't be had.
 */
#include "features/cloud_sync/engine/sync_quota_block.h"

#include "features/cloud_sync/models/sync_result.h"

namespace kestrova::cloud_sync {
namespace {

// These names are the stored form: after a rename, an entry already saved matches no kind and its
// block is lost. Any kind but notes gives "files", so a further kind needs its own branch.
const char* nameOf(SyncQuotaKind kind) {
    return kind == SyncQuotaKind::notes ? "notes" : "files";
}

}  // namespace

// A missing opener and one that throws both end as null, so callers test only for that.
PreferencesStore* SyncQuotaBlock::store() const {
    try {
        return open_ ? open_() : nullptr;
    } catch (...) {
        return nullptr;
    }
}

std::set<SyncQuotaKind> SyncQuotaBlock::blockedKinds() const {
    std::set<SyncQuotaKind> kinds;
    if (PreferencesStore* prefs = store()) {
        // Unknown names are skipped and vanish at the next write: with "files" and "x" stored,
        // blocking notes saves "notes", "files".
        for (const std::string& name :
             prefs->getStringList(kQuotaBlockedKey).value_or(std::vector<std::string>{})) {
            for (SyncQuotaKind kind : {SyncQuotaKind::notes, SyncQuotaKind::files}) {
                if (name == nameOf(kind)) {
                    kinds.insert(kind);
                }
            }
        }
    }
    return kinds;
}

void SyncQuotaBlock::write(const std::set<SyncQuotaKind>& kinds) {
    PreferencesStore* prefs = store();
    if (prefs == nullptr) {
        return;
    }
    if (kinds.empty()) {
        prefs->remove(kQuotaBlockedKey);
        return;
    }
    std::vector<std::string> names;
    for (SyncQuotaKind kind : kinds) {  // enumeration order: notes, files
        names.emplace_back(nameOf(kind));
    }
    prefs->setStringList(kQuotaBlockedKey, names);
}

void SyncQuotaBlock::block(SyncQuotaKind kind) {
    std::set<SyncQuotaKind> kinds = blockedKinds();
    if (kinds.insert(kind).second) {
        write(kinds);
    }
}

void SyncQuotaBlock::clear(std::optional<SyncQuotaKind> kind) {
    PreferencesStore* prefs = store();
    if (prefs == nullptr) {
        return;
    }
    if (!kind) {
        prefs->remove(kQuotaBlockedKey);
        prefs->remove(kQuotaDeletesHeldKey);
        return;
    }
    std::set<SyncQuotaKind> kinds = blockedKinds();
    kinds.erase(*kind);
    write(kinds);
    // Held deletions belong to the notes block; clearing only files leaves the flag set.
    if (*kind == SyncQuotaKind::notes) {
        prefs->remove(kQuotaDeletesHeldKey);
    }
}

void SyncQuotaBlock::markDeletesHeld() {
    if (PreferencesStore* prefs = store()) {
        prefs->setBool(kQuotaDeletesHeldKey, true);
    }
}

bool SyncQuotaBlock::deletesHeld() const {
    PreferencesStore* prefs = store();
    return prefs != nullptr && prefs->getBool(kQuotaDeletesHeldKey).value_or(false);
}

// Notes are cleared whatever the table, which also drops the held-deletions flag; a "media_assets"
// change clears both kinds.
void SyncQuotaBlock::clearForLocalChange(const std::string& table) {
    clear(SyncQuotaKind::notes);
    if (table == "media_assets") {
        clear(SyncQuotaKind::files);
    }
}

bool isQuotaExceededError(const std::string& message, const std::string& error) {
    return syncErrorCodeFromMessage(message, error) == SyncErrorCode::quotaExceeded;
}

}  // namespace kestrova::cloud_sync
