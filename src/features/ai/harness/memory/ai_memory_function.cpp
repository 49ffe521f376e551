#include "features/ai/harness/memory/ai_memory_function.h"

namespace kestrova::ai {
namespace {

Json errorAnswer(const std::string& message, bool recoverable = true) {
    Json out = Json::object();
    out["ok"] = false;
    out["recoverable"] = recoverable;
    out["result"] = message;
    return out;
}

std::optional<std::string> textOf(const Json& args, const char* key) {
    const auto it = args.find(key);
    if (it == args.end() || it->is_null()) {
        return std::nullopt;
    }
    return it->is_string() ? it->get<std::string>() : it->dump();
}

AiMemoryOperation operationOf(const Json& item) {
    AiMemoryOperation op;
    op.action = textOf(item, "action").value_or("");
    op.content = item.contains("content") ? textOf(item, "content") : textOf(item, "new_text");
    op.oldText = textOf(item, "old_text");
    return op;
}

}  // namespace

Task<Json> AiMemoryFunction::handle(std::shared_ptr<AiAgentMemory> memory, Json arguments,
                                    AiMemoryWriteCallback onWrite) {
    if (!arguments.is_object()) {
        arguments = Json::object();
    }
    const AiMemoryAccess access = memory->access();
    const auto target = memoryTargetFromName(textOf(arguments, "target").value_or(""));
    if (!target) {
        co_return errorAnswer(access.targetError());
    }
    if (auto refusal = access.writeError(*target)) {
        co_return errorAnswer(*refusal);
    }
    std::vector<AiMemoryOperation> operations;
    const auto list = arguments.find("operations");
    if (list != arguments.end() && list->is_array() && !list->empty()) {
        for (const auto& item : *list) {
            if (!item.is_object()) {
                co_return errorAnswer("Each operation is {action, content, old_text}.");
            }
            operations.push_back(operationOf(item));
        }
    } else {
        operations.push_back(operationOf(arguments));
    }
    for (const auto& op : operations) {
        if (op.action == "remove") {
            co_return errorAnswer(
                "Entries cannot be removed in a background review. Replace an "
                "entry that is wrong instead.",
                false);
        }
    }
    AiMemoryResult result;
    try {
        auto pending1 = memory->apply(*target, operations);
        result = co_await std::move(pending1);
    } catch (const SensitiveWriteRefused& refused) {
        co_return errorAnswer(refused.what());
    }
    if (result.ok && onWrite) {
        onWrite(*target, operations);
    }
    Json out = Json::object();
    out["ok"] = result.ok;
    if (!result.ok) {
        out["recoverable"] = true;
    }
    out["result"] = result.message;
    out["target"] = memoryTargetKey(*target);
    out["usage"] = memoryUsageText(*target, result.entries);
    out["current_entries"] = result.entries;
    co_return out;
}

AiFunctionHandler AiMemoryFunction::handler(std::shared_ptr<AiAgentMemory> memory,
                                            AiMemoryWriteCallback onWrite) {
    return [memory, onWrite](Json values, AiCallContext) {
        return handle(memory, std::move(values), onWrite);
    };
}

}  // namespace kestrova::ai
