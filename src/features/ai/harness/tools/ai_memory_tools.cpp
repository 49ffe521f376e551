/*
 * Builds the function definition through which the model changes memory, fitted to the stores that
 * may be written. The set of writable targets steers the description, the permitted target values
 * and the example. With an empty set the function is not offered; otherwise the definition is
 * paired with the handler passed in. No store is read or changed here.
 */
#include "features/ai/harness/tools/ai_memory_tools.h"

namespace kestrova::ai {

std::string memoryTargetKey(AiMemoryTarget target) {
    switch (target) {
        case AiMemoryTarget::memory:
            return "memory";
        case AiMemoryTarget::user:
            return "user";
        case AiMemoryTarget::sensitive:
            return "sensitive";
    }
    // Reached only by a value outside the enumerators, such as one made by a cast. The switch has
    // no default, so a compiler can warn when a new target lacks its case.
    return "memory";
}

AiFunctionDefinition AiMemoryTools::definition(const std::set<AiMemoryTarget>& writable) {
    // One flag picks both the description and the example, so the two speak of the same store.
    const bool sensitive = writable.contains(AiMemoryTarget::sensitive);
    AiFunctionDefinition definition;
    definition.name = "memory";
    definition.description =
        sensitive
            ? "This chat is sensitive: save a lasting fact to target \"sensitive\", loaded only "
              "into later sensitive chats. The other stores are read-only here. add appends an "
              "entry; replace and remove change the entry holding old_text. A write refused as "
              "too large: merge entries. Writes show from the next chat on."
            : "Save a lasting fact, loaded into every later chat: target \"user\" for who the user "
              "is and how they want answers, \"memory\" for how to work in this library. add "
              "appends an entry; replace and remove change the entry holding old_text. A write "
              "refused as too large: merge entries. Writes show from the next chat on.";
    Json targets = Json::array();
    // The walk follows this fixed list, so the order does not depend on how the set was filled:
    // user and memory give ["memory", "user"].
    for (const AiMemoryTarget target :
         {AiMemoryTarget::memory, AiMemoryTarget::user, AiMemoryTarget::sensitive}) {
        if (writable.contains(target)) {
            targets.push_back(memoryTargetKey(target));
        }
    }
    auto text = [](const char* description) {
        Json out = Json::object();
        out["type"] = "string";
        out["description"] = description;
        return out;
    };
    Json properties = Json::object();
    properties["action"] = Json::object();
    properties["action"]["type"] = "string";
    properties["action"]["enum"] = Json::array({"add", "replace", "remove"});
    properties["target"] = Json::object();
    properties["target"]["type"] = "string";
    properties["target"]["enum"] = std::move(targets);
    properties["content"] = text("add: the entry. replace: the whole new entry.");
    properties["old_text"] = text("replace, remove: a short part found in that entry only.");
    properties["operations"] = Json::object();
    properties["operations"]["type"] = "array";
    properties["operations"]["description"] =
        "Several changes at once, instead of action: each {action, content, old_text}.";
    // Items are typed only as objects. Their fields are told to the model in the description above
    // and not enforced by the schema.
    properties["operations"]["items"] = Json::object({{"type", "object"}});
    definition.parameters = Json::object();
    definition.parameters["type"] = "object";
    definition.parameters["properties"] = std::move(properties);
    // Only target is needed in every call: action may give way to operations, and whether content
    // or old_text is needed depends on the action. The schema does not express those conditions,
    // so a call can match it and still lack a field.
    definition.parameters["required"] = Json::array({"target"});
    definition.parameters["additionalProperties"] = false;
    definition.activityLabel = "Updating memory…";
    Json example = Json::object();
    example["action"] = "add";
    example["target"] = sensitive ? "sensitive" : "user";
    example["content"] = "<one lasting fact>";
    definition.example = std::move(example);
    return definition;
}

std::vector<AiFunctionEntry> AiMemoryTools::functions(const std::set<AiMemoryTarget>& writable,
                                                      AiFunctionHandler memoryHandler) {
    // Without this exit the definition would require a target while its enum permits no value, so
    // the model could not form a valid call.
    if (writable.empty()) {
        return {};
    }
    return {AiFunctionEntry{definition(writable), std::move(memoryHandler)}};
}

}  // namespace kestrova::ai
