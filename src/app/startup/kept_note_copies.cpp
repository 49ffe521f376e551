/*
 * Finds note texts that were kept as files, works out which are still needed, and puts one back or
 * removes it. keptNoteCopiesToOffer reads the folders on a worker, drops copies whose note already
 * holds the same text and returns the rest. restoreKeptNoteCopy writes one into its note or a new
 * one, and removes the file only after that write has succeeded.
 */
#include "app/startup/kept_note_copies.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <system_error>
#include <utility>

#include "core/async/worker_pool.h"
#include "core/log/debug_log.h"
#include "core/time/date_time.h"
#include "document/conversions.h"
#include "document/serialization_cache.h"
#include "features/thought_editor/services/unsaved_note_copies.h"
#include "features/thought_editor/state/thought_editor_state.h"

namespace kestrova::app {
namespace {

namespace fs = std::filesystem;

// Used only for comparing, never for stored text: "Milk \n\n" becomes "Milk", while tabs and
// leading blanks stay.
std::string trimmedEnd(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
        text.pop_back();
    }
    return text;
}

}  // namespace

KeptNoteCopy parseKeptNoteCopy(std::int64_t thoughtId, fs::path file, const std::string& content) {
    KeptNoteCopy copy{thoughtId, std::move(file), {}, content};
    if (content.starts_with("# ")) {
        const auto end = content.find("\n\n");
        const auto line = content.find('\n');
        // The first line is a title only when a blank line follows it directly. In "# Plan\n\nBuy
        // milk" both searches give 6, so the title is "Plan" and the text "Buy milk"; "# Plan\nBuy
        // milk" stays whole as text with no title.
        if (end != std::string::npos && line == end) {
            copy.title = content.substr(2, end - 2);
            copy.markdown = content.substr(end + 2);
        }
    }
    return copy;
}

std::vector<KeptNoteCopy> findKeptNoteCopies(const fs::path& folder) {
    std::vector<KeptNoteCopy> copies;
    std::error_code error;
    // Errors go into `error` instead of being thrown: a missing folder gives an empty list, and a
    // walk that breaks off keeps what it had found.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const auto id = thought_editor::noteCopyIdOf(it->path().filename().string());
        if (!id || !it->is_regular_file(error)) {
            continue;
        }
        std::ifstream in(it->path(), std::ios::binary);
        std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!in.bad()) {
            copies.push_back(parseKeptNoteCopy(*id, it->path(), content));
        }
    }
    // A directory is walked in no set order, so the copies are sorted to give the same list each
    // time.
    std::sort(copies.begin(), copies.end(),
              [](const auto& a, const auto& b) { return a.thoughtId < b.thoughtId; });
    return copies;
}

std::vector<KeptNoteCopy> findKeptNoteCopies(const std::vector<fs::path>& folders) {
    // Keyed by note id, which leaves one copy for each note and returns them in id order.
    std::map<std::int64_t, std::pair<KeptNoteCopy, fs::file_time_type>> newest;
    for (const fs::path& folder : folders) {
        for (KeptNoteCopy& copy : findKeptNoteCopies(folder)) {
            std::error_code error;
            const auto written = fs::last_write_time(copy.file, error);
            auto it = newest.find(copy.thoughtId);
            if (it == newest.end()) {
                newest.emplace(copy.thoughtId, std::pair(std::move(copy), written));
            } else if (written > it->second.second) {
                // The older file is removed before its entry is overwritten, as its path is lost
                // afterwards. A copy from 10:05 replaces one from 10:00; with equal times the copy
                // from the earlier folder stays.
                dismissKeptNoteCopy(it->second.first);
                it->second = std::pair(std::move(copy), written);
            } else {
                dismissKeptNoteCopy(copy);
            }
        }
    }
    std::vector<KeptNoteCopy> copies;
    for (auto& [id, entry] : newest) {
        copies.push_back(std::move(entry.first));
    }
    return copies;
}

Task<std::vector<KeptNoteCopy>> keptNoteCopiesToOffer(
    std::shared_ptr<notes::ThoughtsRepository> thoughts, std::vector<fs::path> folders) {
    auto finding = runOnWorker([folders] { return findKeptNoteCopies(folders); });
    std::vector<KeptNoteCopy> found = co_await std::move(finding);
    std::vector<KeptNoteCopy> offered;
    for (auto& copy : found) {
        std::optional<db::Thought> note;
        try {
            if (copy.thoughtId < 0) {
                offered.push_back(std::move(copy));  // text for a note never made
                continue;
            }
            auto reading = thoughts->getThoughtById(copy.thoughtId);
            note = co_await std::move(reading);
        } catch (...) {
            // The database cannot be read yet: offered, so the text is not forgotten.
            debugLog("Kept note copy not compared: ", {}, std::current_exception());
        }
        // A missing title equals an empty one, and blanks at the end of the text don't count. When
        // the note is gone or could not be read, `note` is empty and the copy is offered.
        if (note && trimmedEnd(note->body) == trimmedEnd(copy.markdown) &&
            note->title.value_or("") == copy.title) {
            dismissKeptNoteCopy(copy);
            continue;
        }
        offered.push_back(std::move(copy));
    }
    co_return offered;
}

Task<std::int64_t> restoreKeptNoteCopy(std::shared_ptr<notes::ThoughtsRepository> thoughts,
                                       KeptNoteCopy copy) {
    std::optional<db::Thought> note;
    // Zero and negative ids belong to no stored note, so they skip the lookup and end in a new
    // note.
    if (copy.thoughtId > 0) {
        auto reading = thoughts->getThoughtById(copy.thoughtId);
        note = co_await std::move(reading);
    }
    std::int64_t holder = copy.thoughtId;
    bool stored = false;
    if (note) {
        thought_editor::EditorDocumentSerializationCache cache;
        const auto snapshot = thought_editor::ThoughtDraftSnapshot::fromEditor(
            copy.title, thought_editor::markdownToDocument(copy.markdown), cache);
        try {
            auto saving = thoughts->updateThought(
                thought_editor::noteToStore(*note, snapshot, DateTime::now()));
            co_await std::move(saving);
            // Stays false when the note is deleted between the read above and this write; the text
            // then goes into a new note below. Other failures leave the function with the file
            // still in place.
            stored = true;
        } catch (const notes::ThoughtDeletedException&) {
        }
    }
    if (!stored) {
        // Its note is gone, or was never made: the text comes back as a note of its own.
        auto creating = thoughts->create(copy.title.empty() ? "Restored note" : copy.title,
                                         notes::NewThoughtFields{.body = copy.markdown});
        holder = co_await std::move(creating);
    }
    // Reached only after one of the two writes has succeeded.
    dismissKeptNoteCopy(copy);
    co_return holder;
}

// A failed removal is ignored: the file is found again at a later start, where
// keptNoteCopiesToOffer drops it if its note still holds the same text.
void dismissKeptNoteCopy(const KeptNoteCopy& copy) {
    std::error_code ignored;
    fs::remove(copy.file, ignored);
}

}  // namespace kestrova::app
