// NotesExportService: every live note (archived ones included, sensitive ones only on request)
// as one Markdown file in a ZIP, one archive folder per folder of notes and a README.md, saved
// where the user chooses. Linux has no share sheet, so the save dialog takes its place: a chosen
// path is success, a cancelled dialog ends the export with "Export cancelled".
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

#include "core/async/task.h"
#include "core/time/date_time.h"
#include "db/app_database.h"
#include "features/settings_screen/data_hub/services/export_archive.h"
#include "notes/sensitive/sensitive_access.h"

namespace kestrova::settings_data {

// The user dismissed the save dialog.
class ExportCancelled : public std::runtime_error {
  public:
    ExportCancelled() : std::runtime_error("Export cancelled") {}
};

struct BuiltExport {
    ExportArchive archive;
    std::size_t noteCount = 0;
};

struct ExportOptions {
    sensitive::SensitiveAccess access = sensitive::SensitiveAccess::hidden();
    bool includeMetadata = true;
    bool includeNameIds = true;
};

// Asks where to save the archive, with the name to suggest; none when the user cancelled.
using ExportDestinationPicker =
    std::function<Task<std::optional<std::string>>(std::string suggestedName)>;

// The read of the notes to export: the live notes the shared visibility rule shows (archived
// ones included), the columns the archive uses only, id first.
std::string exportNotesSql(bool includeSensitive);

// "kestrova-notes-<yyyy-MM-dd-HHmmss>.zip" in local time.
std::string exportZipName(const DateTime& time);

class NotesExportService {
  public:
    explicit NotesExportService(
        db::AppDatabase& database, std::function<DateTime()> clock = [] { return DateTime::now(); })
        : db_(database), clock_(std::move(clock)) {}

    // Builds, encodes and saves the archive; gives the note count. Fails with ExportCancelled
    // when no destination was chosen and with the underlying error when any step fails. The
    // file is written atomically (temporary file beside it, then rename), so a failure leaves
    // whatever was at the path untouched, and the saved archive is the user's to keep.
    Task<std::size_t> exportNotes(ExportOptions options, ExportDestinationPicker pickDestination);

    Task<BuiltExport> buildExportArchive(ExportOptions options);

  private:
    db::AppDatabase& db_;
    std::function<DateTime()> clock_;
};

}  // namespace kestrova::settings_data
