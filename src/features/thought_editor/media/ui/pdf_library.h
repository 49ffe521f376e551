// PDF reading for the attachment previews: poppler-glib, bound by name on first use. Linked, it
// and the libraries it brings (NSS, libtiff, OpenJPEG, ...) were loaded and bound at every start,
// before the first screen, for a preview that few notes ever show. One per process, like the
// library it holds.
#pragma once

#include <poppler.h>

namespace kestrova::media {

struct PdfLibrary {
    decltype(&poppler_document_new_from_bytes) documentFromBytes = nullptr;
    decltype(&poppler_document_get_n_pages) pageCount = nullptr;
    decltype(&poppler_document_get_page) page = nullptr;
    decltype(&poppler_page_get_size) pageSize = nullptr;
    decltype(&poppler_page_render) render = nullptr;
};

// The bound functions, or null when the library is missing or lacks one of them (a PDF then has
// no preview, like one that cannot be read).
const PdfLibrary* pdfLibrary();

}  // namespace kestrova::media
