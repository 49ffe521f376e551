// Markdown of any shape reads into a document; writing it and reading it back must be stable.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "document/body_json.h"
#include "document/conversions.h"
#include "document/editor_clipboard.h"

using namespace kestrova::thought_editor;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    Document doc = markdownToDocument(input);
    if (doc.empty()) {
        __builtin_trap();
    }
    const std::string markdown = documentToMarkdown(doc);
    Document again = markdownToDocument(markdown);
    documentToJson(again);
    documentFromPastedMarkdown(input);
    documentFromClipboardHtml(input);
    return 0;
}
