// libFuzzer target over argument preparation and the Python-style literal reader. The first
// byte picks the schema type of the one argument; the rest is the text the model wrote for it.
// When the rest reads as JSON, the parsed value is prepared too.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/json/json_reader.h"
#include "features/ai/harness/tools/ai_function_registry.h"
#include "features/ai/harness/tools/ai_python_literal.h"

namespace {

using kestrova::ai::Json;

// Builds a function whose single parameter, "value", is required and takes its schema from the
// table below; undeclared arguments are disallowed.
kestrova::ai::AiFunctionDefinition definitionFor(std::uint8_t selector) {
    static const char* const kSchemas[] = {
        R"({"type": "integer"})",
        R"({"type": "number"})",
        R"({"type": "boolean"})",
        R"({"type": "string", "enum": ["newest", "oldest", "Ünïcode"]})",
        R"({"type": "object"})",
        R"({"type": "array"})",
        R"({"type": "array", "items": {"type": "integer"}})",
        R"({"type": "array", "items": {"type": "string", "enum": ["a", "b"]}})",
        R"({"type": "array", "items": {"type": "array", "items": {"type": "number"}}})",
        R"({"enum": [1, "x", null]})",
    };
    kestrova::ai::AiFunctionDefinition definition;
    definition.name = "fuzzed";
    definition.parameters = Json::object();
    definition.parameters["type"] = "object";
    definition.parameters["properties"] = Json::object();
    // The modulo keeps any byte inside the table of ten: 23 picks index 3, the string enum.
    definition.parameters["properties"]["value"] =
        kestrova::readJson<Json>(kSchemas[selector % (sizeof(kSchemas) / sizeof(kSchemas[0]))]);
    definition.parameters["required"] = Json::array({"value"});
    definition.parameters["additionalProperties"] = false;
    definition.example = Json::object({{"value", 1}});
    return definition;
}

// Wraps the value as the "value" argument, prepares it and traps when a check on the outcome
// fails, which ends the process so that the input is reported.
void prepare(const kestrova::ai::AiFunctionDefinition& definition, Json value) {
    Json arguments = Json::object();
    arguments["value"] = std::move(value);
    const auto prepared = kestrova::ai::prepareArguments(definition, arguments);
    // Holds even when preparation reports errors: a value that doesn't fit its schema may be
    // refused, but its key must stay in the object.
    if (!prepared.values.is_object() || !prepared.values.contains("value")) {
        __builtin_trap();
    }
    // The error reply is built only from a preparation that failed, and must carry this exact code
    // whatever the schema or value.
    if (!prepared.errors.empty()) {
        const Json result = kestrova::ai::invalidArguments(definition, prepared);
        if (result["code"] != "invalid_arguments") {
            __builtin_trap();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    // A one-byte input gives an empty text, which still goes through the reader and preparation.
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    const auto definition = definitionFor(data[0]);
    (void)kestrova::ai::AiPythonLiteral::parse(text);
    // Wrapped as a JSON string without parsing, so the text 5 arrives here as "5" and below as the
    // number 5.
    prepare(definition, Json(text));
    Json parsed = kestrova::readJsonOrDiscarded<Json>(text);
    // Text that isn't JSON comes back as a discarded value rather than an exception, and has then
    // been prepared only as a string.
    if (!parsed.is_discarded()) {
        prepare(definition, std::move(parsed));
    }
    return 0;
}
