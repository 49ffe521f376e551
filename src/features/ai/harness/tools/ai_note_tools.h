// The handlers of the note reading functions (search, list, outline, read) and of
// update_plan, over one turn's note library. Results are short plain-text blocks for a model:
// notes named by path, line numbers it can pass back, and what to do next.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/time/date_time.h"
#include "features/ai/harness/library/ai_note_library.h"
#include "features/ai/harness/tools/ai_library_result.h"

namespace kestrova::ai {

struct AiPlanStep {
    std::string step;
    std::string status;  // "pending", "in_progress" or "done"
};

class AiNoteTools {
  public:
    static constexpr int kListPage = 30;
    static constexpr int kBelowPage = 100;
    static constexpr int kReadCharacters = 6000;
    static constexpr int kReadLines = 80;
    static constexpr int kOutlineHeadings = 40;
    static constexpr int kPlanSteps = 12;

    AiNoteTools(std::shared_ptr<AiNoteLibrary> library, DateTime now)
        : library_(std::move(library)), now_(now) {}

    Task<AiLibraryResult> searchNotes(std::string query);
    Task<AiLibraryResult> listFolder(std::optional<DateTime> since, std::string folder, int offset,
                                     bool recursive);
    Task<AiLibraryResult> outlineNote(std::string path);
    Task<AiLibraryResult> readNote(std::string path, std::optional<int> fromLine,
                                   std::optional<int> toLine);
    // Up to three note excerpts whose whole result map stays within `allowance` characters.
    Task<AiLibraryResult> focusedSearch(std::string query, int allowance);

    // The handlers as the registry calls them, with the prepared argument values.
    Task<Json> search(Json values);
    Task<Json> focusedSearch(Json values, int allowance);
    Task<Json> list(Json values);
    Task<Json> outline(Json values);
    Task<Json> read(Json values);

    const std::shared_ptr<AiNoteLibrary>& library() const { return library_; }
    DateTime now() const { return now_; }

  private:
    AiLibraryResult listBelow(const AiNoteIndex& index, std::optional<std::int64_t> folderId,
                              std::optional<DateTime> since, int offset);

    std::shared_ptr<AiNoteLibrary> library_;
    DateTime now_;
};

// A note reference that names no note: is_folder or note_not_found with the closest paths.
AiLibraryResult missingNote(const AiNoteIndex& index, const std::string& path);
// The local calendar day as 2024-03-07.
std::string dayText(const DateTime& time);
// Midnight at the start of the local day.
DateTime startOfToday(const DateTime& now);

// Plan steps read leniently: empty steps dropped, unknown statuses pending, at most 12.
std::vector<AiPlanStep> parsePlanSteps(const Json& value);
std::string planText(const std::vector<AiPlanStep>& steps);
// The update_plan handler; `onPlan` (may be empty) is not waited for.
Json updatePlan(const Json& arguments, const std::function<void(std::vector<AiPlanStep>)>& onPlan);

}  // namespace kestrova::ai
