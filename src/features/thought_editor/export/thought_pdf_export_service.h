// The export of one note to PDF: its images from the local media store, the print model, the
// pages, and the file, written in a private folder of its own (mode 0700, created exclusively)
// so no other user can read it or plant a file under its name.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/async/task.h"
#include "db/tables/thoughts.h"
#include "features/thought_editor/export/pdf_math.h"
#include "features/thought_editor/export/thought_pdf_model.h"
#include "features/thought_editor/media/local_media_store.h"
#include "notes/repositories/insights_repository.h"
#include "notes/repositories/media_assets_repository.h"

namespace kestrova::pdf {

// The title cleaned to [A-Za-z0-9._ -], blanks to "-", "-" runs collapsed, "-" and "." trimmed
// ("thought" when nothing is left), then "-", the local time as yyyyMMdd-HHmmss and ".pdf".
std::string pdfExportFileName(const std::string& title, std::chrono::system_clock::time_point now);

// Image bytes by asset id for the images the document shows that are on this device.
Task<ImageBytesByAsset> loadPdfImages(notes::MediaAssetsRepository* assets,
                                      media::LocalMediaStore store,
                                      thought_editor::Document document);

// The "Sources" entries of an insight, in the insights repository's order; none for any other
// note or without a repository.
Task<std::vector<PdfSourceEntry>> loadPdfSources(
    std::shared_ptr<notes::InsightsRepository> insights, db::Thought note);

struct PdfExport {
    std::filesystem::path path;  // inside a fresh private folder of the temporary directory
    std::vector<std::uint8_t> bytes;
};

// Builds, renders and writes the note (with `title` as its printed title), its formulas typeset
// by `math` on the worker. Throws on failure.
Task<PdfExport> exportThoughtPdf(notes::MediaAssetsRepository* assets, media::LocalMediaStore store,
                                 db::Thought note, std::string title,
                                 std::vector<PdfSourceEntry> sources, PdfMathTypesetter math = {});

// Writes bytes to a new private folder (0700) under `temporary`, the file created exclusively
// (0600). Answers the file's path.
std::filesystem::path writePrivateExportFile(const std::filesystem::path& temporary,
                                             const std::string& fileName,
                                             const std::vector<std::uint8_t>& bytes);

}  // namespace kestrova::pdf
