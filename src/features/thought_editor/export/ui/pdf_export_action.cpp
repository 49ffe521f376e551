/*
 * Exports the editor's current note to a PDF, then saves a copy where the user picks.
 * exportNoteAsPdf rejects an empty note, fills in the default dialogs and spawns runExport, which
 * renders the document and then asks for a destination. The answer arrives in a callback that
 * writes the copy, deletes the export's folder and offers to show where the file went. The request
 * and an "alive" flag are shared between these steps, because the page may close while the export
 * or a dialog is pending.
 */
#include "features/thought_editor/export/ui/pdf_export_action.h"

#include <fcntl.h>
#include <unistd.h>

#include <giomm/appinfo.h>
#include <giomm/file.h>
#include <gtkmm/filechoosernative.h>
#include <gtkmm/messagedialog.h>
#include <gtkmm/window.h>

#include <memory>

#include "core/async/task.h"
#include "core/log/debug_log.h"
#include "core/text/case.h"
#include "core/text/whitespace.h"
#include "document/body_json.h"
#include "document/conversions.h"
#include "features/thought_editor/export/thought_pdf_export_service.h"
#include "features/thought_editor/export/ui/pdf_math_typesetter.h"

namespace kestrova::pdf {
namespace {

void chooseWithDialog(Gtk::Widget& parent, const std::string& suggestedName,
                      std::function<void(std::optional<std::filesystem::path>)> done) {
    auto chooser = Gtk::FileChooserNative::create("Save as…", Gtk::FILE_CHOOSER_ACTION_SAVE,
                                                  "_Save", "_Cancel");
    // A widget outside any window is its own toplevel, so the cast can give null; the dialog then
    // opens without a parent.
    if (auto* window = dynamic_cast<Gtk::Window*>(parent.get_toplevel())) {
        chooser->set_transient_for(*window);
    }
    chooser->set_current_name(suggestedName);
    // The question about overwriting has to come from the dialog, as saveCopy replaces an existing
    // file without asking.
    chooser->set_do_overwrite_confirmation(true);
    // show() returns at once, so the handler holds its own reference to keep the chooser alive
    // until the user answers.
    chooser->signal_response().connect([chooser, done = std::move(done)](int response) {
        if (response == Gtk::RESPONSE_ACCEPT) {
            done(std::filesystem::path(chooser->get_filename()));
        } else {
            // Every response other than accept, closing the dialog included, counts as a cancel.
            done(std::nullopt);
        }
    });
    chooser->show();
}

void offerWithDialog(Gtk::Widget& parent, const std::filesystem::path& saved) {
    auto* window = dynamic_cast<Gtk::Window*>(parent.get_toplevel());
    Gtk::MessageDialog dialog("PDF export ready", false, Gtk::MESSAGE_INFO, Gtk::BUTTONS_NONE,
                              true);
    if (window != nullptr) {
        dialog.set_transient_for(*window);
    }
    dialog.set_secondary_text(saved.filename().string());
    dialog.add_button("Close", Gtk::RESPONSE_CLOSE);
    dialog.add_button("Show in Folder", Gtk::RESPONSE_ACCEPT);
    // run() blocks in a nested main loop until the dialog is answered, so with this default the
    // request's done callback comes after it.
    if (dialog.run() == Gtk::RESPONSE_ACCEPT) {
        try {
            Gio::AppInfo::launch_default_for_uri(
                Gio::File::create_for_path(saved.parent_path().string())->get_uri());
        } catch (const Glib::Error& e) {
            // The PDF is already saved by now, so a desktop that can't open the folder only leaves
            // a log entry.
            debugLog("Could not show the export folder", {}, e.what().raw());
        }
    }
}

// Replaces the destination atomically: a temporary file beside it, synced, then renamed.
void saveCopy(const std::vector<std::uint8_t>& bytes, const std::filesystem::path& target) {
    // Being in the destination's own directory keeps the rename within one file system: "note.pdf"
    // is first written as "note.pdf.part".
    const std::string temp = target.string() + ".part";
    ::unlink(temp.c_str());
    // O_EXCL insists on creating the file, which is why a leftover from an interrupted save is
    // unlinked first.
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        throw std::system_error(errno, std::generic_category(), "Could not save the PDF");
    }
    std::size_t done = 0;
    // write() may take only part of the data: if it accepts 4096 of 10000 bytes, the next round
    // starts at offset 4096. A call interrupted by a signal adds 0 and is repeated.
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0 && errno != EINTR) {
            ::close(fd);
            ::unlink(temp.c_str());
            throw std::system_error(errno, std::generic_category(), "Could not save the PDF");
        }
        done += n > 0 ? static_cast<std::size_t>(n) : 0;
    }
    ::fsync(fd);
    ::close(fd);
    std::filesystem::rename(temp, target);
}

// The pointers are taken by value so that they live in the coroutine's frame across each co_await.
// The parent is a raw pointer and may be used only while *alive is true.
Task<void> runExport(Gtk::Widget* parent, std::shared_ptr<bool> alive,
                     std::shared_ptr<PdfExportRequest> request) {
    const auto toast = [&](const std::string& message, bool isError) {
        if (*alive && request->toast) {
            request->toast(message, isError);
        }
    };
    PdfExport exported;
    try {
        // Works on a copy of the row, so the request's note stays as it was; exportNoteAsPdf has
        // already checked that there is one.
        db::Thought note = *request->note;
        // The editor's content as it is now, not as last saved.
        note.bodyFormat = "superdoc";
        note.bodyJson = thought_editor::documentToJson(request->document);
        const auto store = request->mediaFolder ? media::LocalMediaStore(*request->mediaFolder)
                                                : media::LocalMediaStore();
        auto readingSources = loadPdfSources(request->insights, note);
        std::vector<PdfSourceEntry> sources = co_await std::move(readingSources);
        auto exporting = exportThoughtPdf(request->assets, store, note, request->title,
                                          std::move(sources), texPdfMathTypesetter());
        exported = co_await std::move(exporting);
    } catch (const std::exception& e) {
        debugLog("PDF export failed", {}, e.what());
        // A failure whose text mentions "cancel", in any letter case, is logged but shows no error
        // toast.
        if (text::toLower(e.what()).find("cancel") == std::string::npos) {
            toast("Unable to export PDF", true);
        }
        if (request->done) {
            request->done(std::nullopt);
        }
        co_return;
    }
    // The page may have closed during the awaits above. Nothing suspends between this check and
    // the use of *parent below.
    if (!*alive) {
        std::filesystem::remove_all(exported.path.parent_path());
        co_return;
    }
    // The callback may run long after this coroutine has ended, so it owns copies of the PDF bytes
    // and the shared pointers it needs.
    request->chooseDestination(
        *parent, exported.path.filename().string(),
        [parent, alive, request, exported](std::optional<std::filesystem::path> target) {
            std::optional<std::filesystem::path> saved;
            if (target) {
                try {
                    saveCopy(exported.bytes, *target);
                    // Set only once saveCopy has returned, so a failed save reaches done as no
                    // path, just as a cancel does.
                    saved = target;
                } catch (const std::exception& e) {
                    debugLog("PDF export could not be saved", {}, e.what());
                    if (*alive && request->toast) {
                        request->toast("Unable to export PDF", true);
                    }
                }
            }
            std::error_code ignored;
            // Deletes the whole folder around the exported file, which must therefore hold nothing
            // else. The error code overload keeps a failed delete from throwing into the dialog's
            // signal handler.
            std::filesystem::remove_all(exported.path.parent_path(), ignored);
            if (saved && *alive) {
                request->offerFolder(*parent, *saved);
            }
            if (request->done) {
                request->done(saved);
            }
        });
}

}  // namespace

void exportNoteAsPdf(Gtk::Widget& parent, PdfExportRequest request) {
    const std::string title(text::trim(request.title));
    const std::string body(text::trim(thought_editor::documentToMarkdown(request.document)));
    // A title alone or a body alone is enough to export; whitespace counts as empty in both.
    if ((title.empty() && body.empty()) || !request.note) {
        if (request.toast) {
            request.toast("Nothing to export", false);
        }
        if (request.done) {
            request.done(std::nullopt);
        }
        return;
    }
    request.title = title;
    // runExport calls both dialog functions without testing them, so the defaults must be in place
    // before the request is moved.
    if (!request.chooseDestination) {
        request.chooseDestination = &chooseWithDialog;
    }
    if (!request.offerFolder) {
        request.offerFolder = &offerWithDialog;
    }
    // The widget's lifetime guard: a page closed meanwhile gets no dialog.
    auto alive = std::make_shared<bool>(true);
    parent.signal_unrealize().connect([alive] { *alive = false; });
    spawn(runExport(&parent, alive, std::make_shared<PdfExportRequest>(std::move(request))),
          "pdf export");
}

}  // namespace kestrova::pdf
