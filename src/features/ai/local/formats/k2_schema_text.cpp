/*
 * Turns function definitions into the tools block of the prompt, as a markdown outline or as one
 * JSON object per line. toolsBlock asks markdownRenderable about the tools and uses JSON for all
 * of them if one does not fit the outline. For the outline, markdownTool lists the top-level
 * properties, then propertyLine and details work down the schema tree, with typeName naming the
 * types. The checks mirror what the writers can show, so change them together. On a const Json,
 * operator[] needs an existing key, hence the contains tests.
 */
#include "features/ai/local/formats/k2_schema_text.h"

#include <set>

#include "core/text/whitespace.h"

namespace kestrova::ai::k2 {
namespace {

// Compact, on one line, with non-ASCII characters left as they are. The replace handler turns
// invalid UTF-8 into the replacement character, where the default handler would throw.
std::string jsonEncode(const Json& value) {
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// The search resumes after the inserted text, so replacing a line break by a line break plus
// indent ends. from must not be empty, since that matches everywhere.
std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

std::string textForm(const Json& value) {
    return value.is_string() ? value.get<std::string>() : jsonEncode(value);
}

// Trimmed, whitespace runs collapsed to one space.
std::string collapseWhitespace(std::string_view text) {
    text = text::trim(text);
    std::string out;
    bool inRun = false;
    for (const char c : text) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
            inRun = true;
            continue;
        }
        // The space waits for the next kept character, so a run at the end adds nothing: "a", tab,
        // line break, "b" gives "a b".
        if (inRun) {
            out += ' ';
            inRun = false;
        }
        out += c;
    }
    return out;
}

// Strings stay bare, but an empty one is shown as two quotes; true gives True and null gives None.
std::string scalarText(const Json& value) {
    if (value.is_string()) {
        const auto text = value.get<std::string>();
        return text.empty() ? "\"\"" : text;
    }
    return pythonRepr(value);
}

std::string literalList(const Json& value) {
    if (!value.is_array()) {
        return literal(value);
    }
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        out += (i > 0 ? ", " : "") + literal(value[i]);
    }
    return out;
}

std::string indentNewlines(const std::string& text, const std::string& indent) {
    return replaceAll(text, "\n", "\n" + indent);
}

// True for an object, even an empty one, and for an array with an object at any depth: [[{}]]
// counts, [[1]] does not.
bool containsMap(const Json& value) {
    if (value.is_object()) {
        return true;
    }
    if (value.is_array()) {
        for (const auto& item : value) {
            if (containsMap(item)) {
                return true;
            }
        }
    }
    return false;
}

// The name may be one entry of a type list, so items are looked up in the surrounding node:
// "array" gives "array of string" with string items, "array of any" without items.
std::string typeOfName(const Json& name, const Json& node) {
    if (name.is_string() && name.get<std::string>() == "array") {
        return "array of " + (node.contains("items") ? typeName(node["items"]) : "any");
    }
    return truthy(name) ? textForm(name) : "any";
}

// Declared ahead because propertyLine and details call each other.
void details(std::string& out, const Json& node, const std::string& indent, bool nested);

// A required string property city, described as Town, gives a bullet with the name, then (string,
// required), then Town. If required is not an array, nothing is marked.
void propertyLine(std::string& out, const std::string& name, const Json& schema,
                  const Json& required, const std::string& indent) {
    out += "\n" + indent + "- `" + name + "` *(" + typeName(schema);
    if (required.is_array()) {
        for (const auto& entry : required) {
            if (entry.is_string() && entry.get<std::string>() == name) {
                out += ", required";
                break;
            }
        }
    }
    out += ")*";
    if (schema.is_object()) {
        if (schema.contains("description") && truthy(schema["description"])) {
            out += " - " + indentNewlines(textForm(schema["description"]), indent + "  ");
        }
        if (schema.contains("enum") && truthy(schema["enum"])) {
            out += "\n" + indent + "  - Allowed values: " + literalList(schema["enum"]);
        }
        // Tested by presence, not truthiness, so that a default of false, 0 or null is still
        // shown.
        if (schema.contains("default")) {
            out += "\n" + indent + "  - Default: " + literal(schema["default"]);
        }
    }
    // Description, enum and default are already written above, so nested is false to keep details
    // from repeating them.
    details(out, schema, indent, false);
}

// Writes what hangs below a type that the caller has already put on its line. nested is true for
// items, variants, additional and pattern properties, whose callers leave description, enum and
// default to this method. The recursion ends because a JSON value is a finite tree.
void details(std::string& out, const Json& node, const std::string& indent, bool nested) {
    if (!node.is_object()) {
        // true and false are whole schemas that typeName has already shown as True or False; other
        // non-objects have only been shown as any, so their value is added.
        if (!node.is_boolean()) {
            out += "\n" + indent + "  - Value: " + literal(node);
        }
        return;
    }
    if (nested) {
        if (node.contains("description")) {
            const std::string description = textForm(node["description"]);
            out += "\n" + indent + "  - Description: " +
                   (description.empty() ? "\"\"" : indentNewlines(description, indent + "    "));
        }
        if (node.contains("enum")) {
            out += "\n" + indent + "  - Allowed values: " + literalList(node["enum"]);
        }
        if (node.contains("default")) {
            out += "\n" + indent + "  - Default: " + literal(node["default"]);
        }
    }
    if (node.contains("additionalProperties")) {
        const Json& extra = node["additionalProperties"];
        if (extra.is_object()) {
            out += "\n" + indent + "  - Additional properties *(" + typeName(extra) + ")*";
            details(out, extra, indent + "  ", true);
        } else {
            out += "\n" + indent + "  - Additional properties: " + scalarText(extra);
        }
    }
    if (node.contains("properties") && node["properties"].is_object() &&
        truthy(node["properties"])) {
        const Json required = node.contains("required") ? node["required"] : Json();
        for (const auto& [name, schema] : node["properties"].items()) {
            propertyLine(out, name, schema, required, indent + "  ");
        }
    }
    if (node.contains("items")) {
        const Json& items = node["items"];
        if (items.is_object()) {
            out += "\n" + indent + "  - Items *(" + typeName(items) + ")*";
            details(out, items, indent + "  ", true);
        } else {
            out += "\n" + indent + "  - Items: " + scalarText(items);
        }
    }
    for (const char* key : {"oneOf", "anyOf"}) {
        if (node.contains(key) && node[key].is_array() && truthy(node[key])) {
            out += "\n" + indent + "  - " + key + ":";
            int k = 1;
            for (const auto& variant : node[key]) {
                out += "\n" + indent + "    - Variant " + std::to_string(k++) + " *(" +
                       typeName(variant) + ")*";
                details(out, variant, indent + "    ", true);
            }
        }
    }
    if (node.contains("patternProperties")) {
        const Json& patterns = node["patternProperties"];
        if (patterns.is_object()) {
            out += "\n" + indent + "  - Pattern properties:";
            for (const auto& [pattern, schema] : patterns.items()) {
                if (schema.is_object()) {
                    out += "\n" + indent + "    - `" + pattern + "` *(" + typeName(schema) + ")*";
                    details(out, schema, indent + "    ", true);
                } else {
                    out += "\n" + indent + "    - `" + pattern + "`: " + scalarText(schema);
                }
            }
        } else {
            out += "\n" + indent + "  - Pattern properties: " + scalarText(patterns);
        }
    }
    // Keywords the generic loop below must leave out, mostly because they are written elsewhere.
    // The others get one line each, so a minimum of 1 becomes "minimum: 1". A keyword given its
    // own section needs an entry here or it appears twice.
    static const std::set<std::string> kShown = {
        "type",  "description", "enum",  "default", "properties",           "required",
        "items", "oneOf",       "anyOf", "returns", "additionalProperties", "patternProperties"};
    for (const auto& [key, value] : node.items()) {
        if (!kShown.contains(key)) {
            out += "\n" + indent + "  - " + key + ": " + scalarText(value);
        }
    }
}

// Only properties and required are read from the parameters. With no properties the tool is shown
// as taking none.
void markdownTool(std::string& out, const AiFunctionDefinition& tool) {
    out += "\n## " + tool.name;
    if (!tool.description.empty()) {
        out += "\n" + tool.description;
    }
    out += "\n\n**Parameters**";
    const Json& parameters = tool.parameters;
    if (parameters.is_object() && parameters.contains("properties") &&
        parameters["properties"].is_object() && truthy(parameters["properties"])) {
        const Json required = parameters.contains("required") && parameters["required"].is_array()
                                  ? parameters["required"]
                                  : Json();
        for (const auto& [name, schema] : parameters["properties"].items()) {
            propertyLine(out, name, schema, required, "");
        }
    } else {
        out += "\n- None";
    }
}

}  // namespace

// Follows Python's truth test: null, false, zero, the empty string and empty containers are false,
// so a keyword can be present yet count as not set.
bool truthy(const Json& value) {
    if (value.is_null()) {
        return false;
    }
    if (value.is_boolean()) {
        return value.get<bool>();
    }
    if (value.is_string()) {
        return !value.get<std::string>().empty();
    }
    if (value.is_array() || value.is_object()) {
        return !value.empty();
    }
    if (value.is_number()) {
        return value.get<double>() != 0.0;
    }
    return true;
}

// Puts a space after commas and colons, as Python's json.dumps does by default and a compact dump
// does not: {"a":[1,2]} becomes {"a": [1, 2]}.
std::string pythonJson(const Json& value) {
    if (value.is_object()) {
        std::string out = "{";
        bool first = true;
        for (const auto& [key, item] : value.items()) {
            out += (first ? "" : ", ") + jsonEncode(Json(key)) + ": " + pythonJson(item);
            first = false;
        }
        return out + "}";
    }
    if (value.is_array()) {
        std::string out = "[";
        for (std::size_t i = 0; i < value.size(); ++i) {
            out += (i > 0 ? ", " : "") + pythonJson(value[i]);
        }
        return out + "]";
    }
    return jsonEncode(value);
}

// Close to Python's repr, but whitespace runs in strings are collapsed first, so line breaks in a
// description or example cannot split the output line.
std::string pythonRepr(const Json& value) {
    if (value.is_null()) {
        return "None";
    }
    if (value.is_boolean()) {
        return value.get<bool>() ? "True" : "False";
    }
    if (value.is_string()) {
        std::string text = collapseWhitespace(value.get<std::string>());
        // Backslashes have to be doubled before quotes are escaped, or the backslash added for a
        // quote would be doubled too; it's becomes 'it\'s'.
        text = replaceAll(text, "\\", "\\\\");
        text = replaceAll(text, "'", "\\'");
        return "'" + text + "'";
    }
    if (value.is_object()) {
        std::string out = "{";
        bool first = true;
        for (const auto& [key, item] : value.items()) {
            out += (first ? "" : ", ") + pythonRepr(Json(key)) + ": " + pythonRepr(item);
            first = false;
        }
        return out + "}";
    }
    if (value.is_array()) {
        std::string out = "[";
        for (std::size_t i = 0; i < value.size(); ++i) {
            out += (i > 0 ? ", " : "") + pythonRepr(value[i]);
        }
        return out + "]";
    }
    return jsonEncode(value);
}

// Strings go in backticks without quotes, keeping their spacing, with line breaks written as a
// backslash and n. Other values use pythonRepr inside the backticks, so null gives None.
std::string literal(const Json& value) {
    if (value.is_string()) {
        const auto text = value.get<std::string>();
        return text.empty() ? "\"\"" : "`" + replaceAll(text, "\n", "\\n") + "`";
    }
    return "`" + pythonRepr(value) + "`";
}

// The first hint that fits wins: type, then oneOf or anyOf, then properties, then items. The type
// list ["string", "null"] gives "string or null"; an anyOf of a string and an integer list gives
// "anyOf[string or array of integer]". A null or empty-string type falls through to the later
// hints.
std::string typeName(const Json& schema) {
    if (schema.is_boolean()) {
        return schema.get<bool>() ? "True" : "False";
    }
    if (!schema.is_object()) {
        return "any";
    }
    if (schema.contains("type")) {
        const Json& type = schema["type"];
        if (type.is_array()) {
            if (type.empty()) {
                return "any";
            }
            std::string out;
            for (std::size_t i = 0; i < type.size(); ++i) {
                out += (i > 0 ? " or " : "") + typeOfName(type[i], schema);
            }
            return out;
        }
        if (truthy(type)) {
            return typeOfName(type, schema);
        }
    }
    for (const char* key : {"oneOf", "anyOf"}) {
        if (schema.contains(key) && schema[key].is_array() && truthy(schema[key])) {
            std::string out = std::string(key) + "[";
            for (std::size_t i = 0; i < schema[key].size(); ++i) {
                out += (i > 0 ? " or " : "") + typeName(schema[key][i]);
            }
            return out + "]";
        }
    }
    if (schema.contains("properties") && truthy(schema["properties"])) {
        return "object";
    }
    if (schema.contains("items")) {
        return "array of " + typeName(schema["items"]);
    }
    return "any";
}

// Tells whether details can outline this node and the schemas below it. Non-objects pass, since
// they are written as plain values.
bool schemaRenderable(const Json& node) {
    if (!node.is_object()) {
        return true;
    }
    for (const char* key : {"$ref", "$defs", "definitions", "returns"}) {
        if (node.contains(key)) {
            return false;
        }
    }
    if (node.contains("type") && node["type"].is_object()) {
        return false;
    }
    // details passes over a oneOf or anyOf that is not an array, so such a schema is refused.
    for (const char* key : {"enum", "oneOf", "anyOf"}) {
        if (node.contains(key) && !node[key].is_array()) {
            return false;
        }
    }
    const bool hasProperties = node.contains("properties") && truthy(node["properties"]);
    // required is shown only as a mark on property lines, so without properties it would be lost.
    if (node.contains("required") && truthy(node["required"]) && !hasProperties) {
        return false;
    }
    static const std::set<std::string> kStructural = {"type",
                                                      "enum",
                                                      "items",
                                                      "oneOf",
                                                      "anyOf",
                                                      "required",
                                                      "description",
                                                      "default",
                                                      "title",
                                                      "examples",
                                                      "properties",
                                                      "patternProperties",
                                                      "additionalProperties"};
    for (const auto& [key, value] : node.items()) {
        if (kStructural.contains(key)) {
            continue;
        }
        // Other keywords are printed on one line by details, so only shallow values pass: {"a": 1}
        // and {"a": [1]} do, {"a": {"b": 1}} does not, and an array may hold no object at any
        // depth.
        if (value.is_object()) {
            for (const auto& [inner, item] : value.items()) {
                (void)inner;
                if (containsMap(item)) {
                    return false;
                }
            }
        } else if (value.is_array()) {
            for (const auto& item : value) {
                if (containsMap(item)) {
                    return false;
                }
            }
        }
    }
    // Iterating a Json object yields its values, so the same loop serves property maps and variant
    // lists.
    auto allRenderable = [](const Json& container) {
        for (const auto& item : container) {
            if (!schemaRenderable(item)) {
                return false;
            }
        }
        return true;
    };
    if (node.contains("properties") && node["properties"].is_object() &&
        !allRenderable(node["properties"])) {
        return false;
    }
    if (node.contains("items") && !schemaRenderable(node["items"])) {
        return false;
    }
    for (const char* key : {"oneOf", "anyOf"}) {
        if (node.contains(key) && node[key].is_array() && !allRenderable(node[key])) {
            return false;
        }
    }
    if (node.contains("additionalProperties") && !schemaRenderable(node["additionalProperties"])) {
        return false;
    }
    if (node.contains("patternProperties") && node["patternProperties"].is_object() &&
        !allRenderable(node["patternProperties"])) {
        return false;
    }
    return true;
}

// Checks the top level before schemaRenderable goes deeper. An unlisted keyword may hold a scalar
// but not an object or array. Parameters that are not an object pass, as markdownTool then writes
// None.
bool markdownRenderable(const AiFunctionDefinition& tool) {
    const Json& parameters = tool.parameters;
    if (!parameters.is_object()) {
        return true;
    }
    static const std::set<std::string> kAllowed = {"type",
                                                   "description",
                                                   "enum",
                                                   "default",
                                                   "properties",
                                                   "required",
                                                   "optional",
                                                   "title",
                                                   "items",
                                                   "oneOf",
                                                   "anyOf",
                                                   "additionalProperties",
                                                   "patternProperties",
                                                   "examples"};
    for (const auto& [key, value] : parameters.items()) {
        if (!kAllowed.contains(key) && (value.is_object() || value.is_array())) {
            return false;
        }
    }
    if (parameters.contains("properties") && parameters["properties"].is_object() &&
        truthy(parameters["properties"])) {
        return schemaRenderable(parameters);
    }
    // With no properties markdownTool would write None, hiding whatever variants or items
    // describe.
    return !parameters.contains("oneOf") && !parameters.contains("anyOf") &&
           !parameters.contains("items");
}

std::string toolsBlock(const std::vector<AiFunctionDefinition>& tools) {
    std::string out = "<ifm|tools>";
    bool markdown = true;
    for (const auto& tool : tools) {
        // One tool that cannot be outlined switches all of them to JSON, so the block never mixes
        // the two forms.
        markdown = markdown && markdownRenderable(tool);
    }
    for (std::size_t i = 0; i < tools.size(); ++i) {
        if (markdown) {
            markdownTool(out, tools[i]);
            // markdownTool starts with a line break, so one more here leaves a blank line between
            // tools but none after the last.
            if (i + 1 < tools.size()) {
                out += "\n";
            }
        } else {
            // ordered_json keeps insertion order, so these assignments fix the order in the
            // prompt; the default nlohmann::json sorts keys and would put function before type.
            Json function = Json::object();
            function["name"] = tools[i].name;
            function["description"] = tools[i].description;
            function["parameters"] = tools[i].parameters;
            Json entry = Json::object();
            entry["type"] = "function";
            entry["function"] = function;
            out += "\n" + pythonJson(entry);
        }
    }
    return out + "\n</ifm|tools>";
}

}  // namespace kestrova::ai::k2
