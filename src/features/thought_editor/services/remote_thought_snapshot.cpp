/*
 * Turns a draft row into the values a merge works with and answers small questions about such a
 * row. The row holds three texts, the base, the local draft and the cloud version; `fromDraft`
 * fills gaps in the last, and the three snapshot functions give each side the same shape. Nothing
 * here reads or writes the database.
 */
#include "features/thought_editor/services/remote_thought_snapshot.h"

#include <vector>

namespace kestrova::thought_editor {

RemoteThoughtSnapshot RemoteThoughtSnapshot::fromDraft(const db::ThoughtDraft& draft) {
    RemoteThoughtSnapshot remote;
    remote.deleted = draft.remoteDeleted.value_or(false);
    // With no cloud version number and a base of 4 the result is 4; with neither set it is 1.
    remote.version = draft.remoteVersion.value_or(draft.baseVersion.value_or(1));
    remote.updatedAt =
        draft.remoteUpdatedAt.value_or(draft.baseUpdatedAt.value_or(draft.updatedAt));
    remote.lastWriterDeviceId = draft.remoteLastWriterDeviceId;
    remote.title = draft.remoteTitle;
    remote.body = draft.remoteBody.value_or("");
    remote.bodyJson = draft.remoteBodyJson;
    remote.bodyFormat = draft.remoteBodyFormat.value_or("markdown");
    remote.bodyPlaintext = draft.remoteBodyPlaintext.value_or(draft.remoteBody.value_or(""));
    return remote;
}

bool hasRemoteVersion(const db::ThoughtDraft& draft) {
    // Presence counts, not the value: a `remoteDeleted` that is set to false still means a cloud
    // version is there.
    return draft.remoteVersion || draft.remoteUpdatedAt || draft.remoteDeleted;
}

std::optional<std::string> firstLineOr(const std::optional<std::string>& title,
                                       const std::optional<std::string>& fallback) {
    if (!title || title->empty()) {
        return fallback;
    }
    // Without a line break `find` gives `npos` and `substr` takes the whole title: "Plan\nMilk"
    // gives "Plan", and "Plan" stays "Plan".
    return title->substr(0, title->find('\n'));
}

db::Thought applyDraftToThought(const std::optional<db::ThoughtDraft>& draft, db::Thought note) {
    // A row that is not dirty has no local edits to show, so the note stays as stored.
    if (!draft || !draft->dirty) {
        return note;
    }
    // An empty draft title keeps the stored preview, though the title itself is replaced.
    note.preview = firstLineOr(draft->draftTitle, note.preview);
    note.title = draft->draftTitle;
    note.body = draft->draftBody;
    note.bodyJson = draft->draftBodyJson;
    note.bodyFormat = draft->draftBodyFormat;
    note.bodyPlaintext = draft->draftBodyPlaintext;
    return note;
}

notes::ThoughtMergeSnapshot baseSnapshotOf(const db::ThoughtDraft& draft) {
    return {draft.baseTitle, draft.baseBody.value_or(""), draft.baseBodyJson,
            draft.baseBodyFormat.value_or("markdown"), draft.baseBodyPlaintext.value_or("")};
}

notes::ThoughtMergeSnapshot localSnapshotOf(const db::ThoughtDraft& draft) {
    return {draft.draftTitle, draft.draftBody, draft.draftBodyJson, draft.draftBodyFormat,
            draft.draftBodyPlaintext};
}

notes::ThoughtMergeSnapshot cloudSnapshotOf(const RemoteThoughtSnapshot& remote) {
    return {remote.title, remote.body, remote.bodyJson, remote.bodyFormat, remote.bodyPlaintext};
}

std::optional<std::string> remoteChangeKey(const std::optional<db::ThoughtDraft>& draft) {
    if (!draft || !hasRemoteVersion(*draft)) {
        return std::nullopt;
    }
    // An unset text becomes "null", which keeps it apart from an empty one. A row with only the
    // deletion flag (false) and version 3 gives "false|3|null|null|null|null|null|null".
    auto text = [](const std::optional<std::string>& v) { return v ? *v : std::string("null"); };
    const std::vector<std::string> parts = {
        draft->remoteDeleted ? (*draft->remoteDeleted ? "true" : "false") : "null",
        draft->remoteVersion ? std::to_string(*draft->remoteVersion) : "null",
        draft->remoteUpdatedAt ? std::to_string(draft->remoteUpdatedAt->epochMicros) : "null",
        text(draft->remoteTitle),
        text(draft->remoteBody),
        text(draft->remoteBodyJson),
        text(draft->remoteBodyFormat),
        text(draft->remoteBodyPlaintext),
    };
    std::string key;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        key += (i == 0 ? "" : "|") + parts[i];
    }
    return key;
}

}  // namespace kestrova::thought_editor
