/*
 * Opens the PDF library at run time and looks up the functions the previews call. The first
 * `pdfLibrary()` runs `load()` and keeps its result, a full table or none, in a static, so a
 * failure is not tried again and later calls only test the stored value.
 */
#include "features/thought_editor/media/ui/pdf_library.h"

#include <dlfcn.h>

#include <optional>

#include <glib.h>

namespace kestrova::media {

namespace {

// Debian 12's poppler-glib, the one the headers come from.
constexpr const char* kLibrary = "libpoppler-glib.so.8";

template <typename Function>
bool bind(void* handle, const char* name, Function& function) {
    function = reinterpret_cast<Function>(dlsym(handle, name));
    return function != nullptr;
}

std::optional<PdfLibrary> load() {
    // Kept loaded: documents and pages made by it may outlive any one preview.
    void* handle = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (handle == nullptr) {
        const char* error = dlerror();
        // `dlerror()` returns null when no error is pending, so the library's name stands in.
        g_warning("PDF previews are unavailable: %s", error != nullptr ? error : kLibrary);
        return std::nullopt;
    }
    PdfLibrary library;
    // The chain stops at the first name that is missing, so a returned table has every pointer
    // set.
    if (!bind(handle, "poppler_document_new_from_bytes", library.documentFromBytes) ||
        !bind(handle, "poppler_document_get_n_pages", library.pageCount) ||
        !bind(handle, "poppler_document_get_page", library.page) ||
        !bind(handle, "poppler_page_get_size", library.pageSize) ||
        !bind(handle, "poppler_page_render", library.render)) {
        g_warning("PDF previews are unavailable: %s lacks a function they use", kLibrary);
        return std::nullopt;
    }
    return library;
}

}  // namespace

const PdfLibrary* pdfLibrary() {
    static const std::optional<PdfLibrary> library = load();
    return library ? &*library : nullptr;
}

}  // namespace kestrova::media
