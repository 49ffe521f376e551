/*
 * Answers a summarize call for the note or folder named by "path", optionally narrowed by "focus".
 * It wraps the runtime's generate and progress callbacks for an AiNoteSummarizer, loads the index,
 * and tries the path as a note before trying it as a folder. A note is read in full, while a
 * folder is handled note by note and its entries are gathered under one heading. Both routes fill
 * an AiLibraryResult with the text and the notes it came from. A missing model or an unknown path
 * comes back as a recoverable tool error.
 */
#include "features/ai/harness/steps/ai_summarize_function.h"

#include "core/text/whitespace.h"
#include "features/ai/harness/tools/ai_library_result.h"

namespace kestrova::ai {

namespace {

// A missing key, a value that is not a string and a blank string all give "", so a focus of spaces
// acts like no focus.
std::string stringArg(const Json& values, const char* key) {
    const auto it = values.find(key);
    return it != values.end() && it->is_string() ? std::string(text::trim(it->get<std::string>()))
                                                 : std::string();
}

std::string heading(AiNoteLibrary& library, const AiNoteIndex& index, std::int64_t id) {
    return library.sourcePrefix(id) + index.pathOf(id).value_or("") + index.labelSuffix(id);
}

}  // namespace

Task<Json> summarizeFunction(std::shared_ptr<AiNoteLibrary> library, AiSummaryLimits limits,
                             Json values, std::shared_ptr<const AiFunctionRuntime> runtime) {
    // This check comes first because the lambdas below use runtime without testing the pointer
    // again.
    if (!runtime || !runtime->generate)
        co_return recoverableToolError("function_unavailable",
                                       "Summaries need the model; this call has none.");
    // The lambda is a coroutine, and its captured runtime lives in the closure, not in the task it
    // returns. The summarizer owns that closure and stays in this function's frame, so each task
    // has to be awaited before this function ends.
    AiNoteSummarizer summarizer(
        [runtime](std::string system, std::string prompt, int maxTokens) -> Task<std::string> {
            AiUtilityGenerationRequest request{std::move(system), std::move(prompt), maxTokens};
            auto generating = runtime->generate(std::move(request));
            auto result = co_await std::move(generating);
            co_return std::move(result.text);
        },
        limits);
    const AiSummaryProgress progress = [runtime](std::string message) {
        if (runtime->reportProgress)
            runtime->reportProgress(AiFunctionProgress{std::move(message)});
    };
    auto load = library->loadIndex();
    const auto index = co_await std::move(load);
    const std::string path = stringArg(values, "path");
    const std::string focus = stringArg(values, "focus");

    // An empty path skips the note lookup and goes on to the folder lookup.
    const AiNoteEntry* note = path.empty() ? nullptr : index->resolveWithLine(path).second;
    if (note) {
        const auto id = note->id;
        const std::string head = heading(*library, *index, id);
        auto reading = library->noteLines(id, true);
        const auto lines = co_await std::move(reading);
        const std::string title = index->pathOf(id).value_or(path);
        AiLibraryResult r;
        if (!focus.empty()) {
            auto extracting = summarizer.extract(focus, *lines, title, progress);
            const auto facts = co_await std::move(extracting);
            // Finding no facts is a normal answer that names the focus, and the note is still
            // listed in the result.
            r.result = facts ? head + ", on \"" + focus + "\":\n" + *facts
                             : head + " says nothing about \"" + focus + "\".";
        } else {
            auto summarizing = summarizer.summarizeNote(*lines, progress, title);
            const auto summary = co_await std::move(summarizing);
            r.result =
                head + " (" + std::to_string(lines->count()) + " lines), summarized:\n" + summary;
        }
        r.notes.push_back(index->noteJson(id));
        co_return r.toJson();
    }

    // Reached only when no note matched, so a note wins over a folder that the same path could
    // name. The closest paths go into the error to give the model something to retry with.
    const auto folder = index->findFolder(path);
    if (!folder) {
        const auto closest = index->closestPaths(path);
        std::string names;
        for (const auto& p : closest)
            names += (names.empty() ? "" : "; ") + p;
        co_return recoverableToolError(
            "not_found", closest.empty()
                             ? "No note or folder at \"" + path + "\". Search or list first."
                             : "No note or folder at \"" + path + "\". Closest: " + names + ".");
    }
    const auto selected = index->notesBelow(folder->folderId, kFolderSummaryNotes);
    std::string entries;
    AiLibraryResult r;
    int read = 0;
    for (std::size_t i = 0; i < selected.size(); ++i) {
        // The stop is checked between notes, so a note already begun is finished and its entry
        // kept.
        if (runtime->isStopped && runtime->isStopped())
            break;
        const auto id = selected[i]->id;
        const std::string notePath = index->pathOf(id).value_or("");
        // This is the only progress shown for a folder. The calls below pass no callback, so their
        // part messages do not replace the note count.
        progress("Reading " + std::to_string(i + 1) + " of " + std::to_string(selected.size()) +
                 ": " + notePath);
        auto reading = library->noteLines(id, true);
        const auto lines = co_await std::move(reading);
        std::string text;
        if (!focus.empty()) {
            auto extracting = summarizer.extract(focus, *lines, notePath);
            const auto facts = co_await std::move(extracting);
            text = facts ? *facts : "- Nothing about \"" + focus + "\".";
        } else {
            // The cap of 1 limits a plain folder summary to the first window of each note. With a
            // focus, the branch above reads all windows, so it can take many more calls.
            auto condensing = summarizer.condense(*lines, notePath, 1);
            const auto parts = co_await std::move(condensing);
            // A note without text is marked as such. A note whose reply was blank keeps its
            // heading with nothing below it.
            text = lines->empty()  ? "- (title only)"
                   : parts.empty() ? std::string()
                                   : parts.front();
        }
        entries += heading(*library, *index, id) + ":\n" + text + "\n\n";
        r.notes.push_back(index->noteJson(id));
        ++read;
    }
    // A summary stopped early names only the notes it read.
    const std::string where =
        folder->folderId ? index->folderPathOf(folder->folderId) + "/" : std::string("Home");
    // Stopping after 5 notes in a folder of 40 gives "The 5 most recently edited notes in Work/
    // (of 40):", so the text does not claim more than was read.
    r.result = "The " + std::to_string(read) + " most recently edited notes in " + where + " (of " +
               std::to_string(index->noteCountBelow(folder->folderId)) + "):\n" + entries;
    r.result.resize(text::trimRight(r.result).size());
    co_return r.toJson();
}

}  // namespace kestrova::ai
