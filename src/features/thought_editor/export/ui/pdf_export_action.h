// The note's "Export as PDF" action on the desktop: exports the editor's current content, asks
// where to save it ("Save as…"), then offers to show the containing folder. Linux has no share
// sheet, so saving takes its place.
#pragma once

#include <gtkmm/widget.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "db/tables/thoughts.h"
#include "document/document.h"
#include "notes/repositories/insights_repository.h"
#include "notes/repositories/media_assets_repository.h"

namespace kestrova::pdf {

struct PdfExportRequest {
    std::optional<db::Thought> note;  // the row the editor holds
    thought_editor::Document document;
    std::string title;  // the title field's text
    notes::MediaAssetsRepository* assets = nullptr;
    // Gives an insight's "Sources" section; without it the PDF has none.
    std::shared_ptr<notes::InsightsRepository> insights;
    std::optional<std::filesystem::path> mediaFolder;
    std::function<void(const std::string& message, bool isError)> toast;
    // Asks where to save; default: the desktop's save dialog. Answers nothing when cancelled.
    std::function<void(Gtk::Widget& parent, const std::string& suggestedName,
                       std::function<void(std::optional<std::filesystem::path>)>)>
        chooseDestination;
    // Offers to show the saved file's folder; default: a dialog.
    std::function<void(Gtk::Widget& parent, const std::filesystem::path& saved)> offerFolder;
    // Called at the end with the saved path (none when nothing was saved).
    std::function<void(std::optional<std::filesystem::path>)> done;
};

void exportNoteAsPdf(Gtk::Widget& parent, PdfExportRequest request);

}  // namespace kestrova::pdf
