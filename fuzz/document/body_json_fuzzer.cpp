// Stored body JSON of any shape reads into a document, which writes back and reads again.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "document/body_json.h"
#include "document/conversions.h"

using namespace kestrova::thought_editor;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    // The stored plain text rides along in the second half, as the table repair reads it.
    const std::size_t half = size / 2;
    Document doc = documentFromJson(input.substr(0, half + (size % 2)),
                                    std::string(input.substr(half + (size % 2))));
    if (doc.empty()) {
        __builtin_trap();  // a read always yields at least one block
    }
    const std::string json = documentToJson(doc);
    documentFromJson(json);
    documentToMarkdown(doc);
    documentToPlaintext(doc);
    return 0;
}
