/*
 * Turns a note into a PDF file in a fresh private folder. The note becomes a document, its images
 * are read into memory by asset id, and then the page model, the rendering and the file writing
 * run on a worker before control returns to the main loop. Sources are loaded by a separate task,
 * whose result the caller passes into the export. Images that can't be loaded are left out, while
 * a failure to write the file reaches the caller as an exception.
 */
#include "features/thought_editor/export/thought_pdf_export_service.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <system_error>

#include "core/async/main_loop.h"
#include "core/async/worker_pool.h"
#include "core/platform/app_directories.h"
#include "core/text/case.h"
#include "core/text/whitespace.h"
#include "document/conversions.h"
#include "document/document.h"
#include "features/thought_editor/export/thought_pdf_renderer.h"

namespace kestrova::pdf {
namespace {

// Image rows carry asset ids directly, and other blocks except videos name theirs through a media
// URL. The set makes an image used twice load once, and blank ids are dropped.
std::set<std::string> documentAssetIds(const thought_editor::Document& document) {
    std::set<std::string> ids;
    for (const auto& block : document.blocks()) {
        if (block->kind == thought_editor::BlockKind::ImageRow) {
            for (const auto& item : block->imageRowItems) {
                if (!text::trim(item.assetId).empty()) {
                    ids.insert(std::string(text::trim(item.assetId)));
                }
            }
        } else if (block->kind != thought_editor::BlockKind::Video) {
            if (auto id = media::assetIdFromMediaUri(block->url)) {
                ids.insert(*id);
            }
        }
    }
    return ids;
}

// Reads errno when called, so cleanup that may change it has to save and restore it first.
[[noreturn]] void fail(const std::string& what) {
    throw std::system_error(errno, std::generic_category(), what);
}

}  // namespace

// Reduces the title to ASCII letters, digits, dots, underscores and dashes, so no path separator
// can get into the name, then appends the local time to the second.
std::string pdfExportFileName(const std::string& title, std::chrono::system_clock::time_point now) {
    std::string kept;
    for (const char c : std::string(text::trim(title))) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
            c == '.' || c == '_' || c == ' ' || c == '-') {
            kept += c;
        }
    }
    std::string dashed;
    // Spaces turn into dashes and runs of dashes shrink to one: "My  Plan: v2!" gives
    // "My-Plan-v2".
    for (const char c : kept) {
        const char d = c == ' ' ? '-' : c;
        if (d == '-' && !dashed.empty() && dashed.back() == '-') {
            continue;
        }
        dashed += d;
    }
    // Trimming both ends keeps the name from starting with a dot, which would hide the file, or
    // with a dash. A title of only such characters leaves nothing and gets the fallback stem.
    const auto first = dashed.find_first_not_of("-.");
    const auto last = dashed.find_last_not_of("-.");
    std::string stem = first == std::string::npos ? "" : dashed.substr(first, last - first + 1);
    if (stem.empty()) {
        stem = "thought";
    }
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&t, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    return stem + "-" + stamp + ".pdf";
}

// The store and document are taken by value, so they live in the coroutine across its waits. The
// repository is only borrowed and has to outlive the task; null gives no images.
Task<ImageBytesByAsset> loadPdfImages(notes::MediaAssetsRepository* assets,
                                      media::LocalMediaStore store,
                                      thought_editor::Document document) {
    ImageBytesByAsset images;
    if (assets == nullptr) {
        co_return images;
    }
    for (const std::string& id : documentAssetIds(document)) {
        auto reading = assets->getByAssetId(id);
        const auto asset = co_await std::move(reading);
        // Only assets of image type with a local file go in; anything else is skipped without an
        // error, so a missing picture doesn't stop the export.
        if (!asset || text::toLower(text::trim(asset->mediaType)) != "image" || !asset->localPath ||
            text::trim(*asset->localPath).empty()) {
            continue;
        }
        auto bytes = store.readLocalFileBytes(std::string(text::trim(*asset->localPath)));
        if (bytes && !bytes->empty()) {
            images.emplace(id, std::move(*bytes));
        }
    }
    co_return images;
}

std::filesystem::path writePrivateExportFile(const std::filesystem::path& temporary,
                                             const std::string& fileName,
                                             const std::vector<std::uint8_t>& bytes) {
    // mkdtemp replaces the X characters in this string, which afterwards holds the real folder
    // path.
    std::string pattern = (temporary / "kestrova-export-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {  // mode 0700, a fresh name
        fail("Could not create an export folder");
    }
    const std::filesystem::path path = std::filesystem::path(pattern) / fileName;
    // Creation fails if the name already exists, even as a symbolic link, and the file is readable
    // and writable by its owner only.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        fail("Could not create " + path.string());
    }
    std::size_t done = 0;
    // A write may take only part of the data: if 4096 of 10000 bytes go out, the next round starts
    // at offset 4096 with 5904 left. An interrupted call is simply repeated.
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            // Closing can overwrite errno, which would make the exception report the wrong cause.
            const int saved = errno;
            ::close(fd);
            errno = saved;
            fail("Could not write " + path.string());
        }
        done += static_cast<std::size_t>(n);
    }
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        fail("Could not write " + path.string());
    }
    return path;
}

Task<std::vector<PdfSourceEntry>> loadPdfSources(
    std::shared_ptr<notes::InsightsRepository> insights, db::Thought note) {
    std::vector<PdfSourceEntry> entries;
    // Only insights have sources, so other notes return an empty list without a query.
    if (!insights || !note.isInsight) {
        co_return entries;
    }
    auto reading = insights->getSources(note.id);
    const std::vector<db::Thought> sources = co_await std::move(reading);
    for (const db::Thought& source : sources) {
        PdfSourceEntry entry;
        if (source.sourceCitationNumber) {
            entry.citationNumber = static_cast<int>(*source.sourceCitationNumber);
        }
        entry.title = pdfSourceTitle(source.title, source.preview, source.bodyPlaintext);
        if (source.sourceQuote) {
            const auto quote = text::trim(*source.sourceQuote);
            // A quote of only whitespace stays unset, the same as no quote.
            if (!quote.empty()) {
                entry.quote = std::string(quote);
            }
        }
        entries.push_back(std::move(entry));
    }
    co_return entries;
}

Task<PdfExport> exportThoughtPdf(notes::MediaAssetsRepository* assets, media::LocalMediaStore store,
                                 db::Thought note, std::string title,
                                 std::vector<PdfSourceEntry> sources, PdfMathTypesetter math) {
    thought_editor::Document document = thought_editor::thoughtToDocument(note);
    auto loading = loadPdfImages(assets, store, document);
    ImageBytesByAsset images = co_await std::move(loading);
    const std::string printed(text::trim(title));
    PdfExport out;
    std::exception_ptr failure;
    // Everything up to the switch back runs off the main loop, so it uses only values this
    // coroutine owns.
    co_await onWorker();
    try {
        // A blank title prints as "Untitled", but the file name gets the blank one and so starts
        // with "thought".
        const PdfDocModel model =
            buildPdfDocModel(note.createdAt, document, images, std::move(sources),
                             printed.empty() ? "Untitled" : printed);
        out.bytes = renderThoughtPdf(model, math);
        out.path = writePrivateExportFile(
            temporaryDirectory(), pdfExportFileName(printed, std::chrono::system_clock::now()),
            out.bytes);
    } catch (...) {
        // Held until after the switch, because a coroutine can't wait inside a catch block.
        // Success and failure thus both continue on the main loop.
        failure = std::current_exception();
    }
    co_await onMain();
    if (failure) {
        std::rethrow_exception(failure);
    }
    co_return out;
}

}  // namespace kestrova::pdf
