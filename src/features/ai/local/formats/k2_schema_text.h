// How the K2 Horizon template writes values and JSON schemas into its tools block: its
// Python-flavoured JSON and repr forms, literals, type names, and the markdown outline of a
// function's parameters (used only when every schema can be shown that way).
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "features/ai/local/formats/ai_format_message.h"

namespace kestrova::ai::k2 {

using Json = nlohmann::ordered_json;

bool truthy(const Json& value);
std::string pythonJson(const Json& value);
std::string pythonRepr(const Json& value);
std::string literal(const Json& value);
std::string typeName(const Json& schema);

bool markdownRenderable(const AiFunctionDefinition& tool);
bool schemaRenderable(const Json& node);

// "<ifm|tools>" ... "\n</ifm|tools>" for the offered functions.
std::string toolsBlock(const std::vector<AiFunctionDefinition>& tools);

}  // namespace kestrova::ai::k2
