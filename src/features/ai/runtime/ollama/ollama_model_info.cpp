/*
 * Turns an Ollama server's JSON into typed model details, and those details back into request
 * bodies, notes and error texts. Listing and show replies become an OllamaModelInfo, whose name
 * and quantization pick a family profile each time one is asked for, so nothing is cached. The
 * window size and sampling sent to the server and shown in the notes come from that same profile,
 * which keeps the two in step. The functions hold no shared state and can be called in any order.
 * Mistyped names, details or sizes throw, while missing counts read as zero.
 */
#include "features/ai/runtime/ollama/ollama_model_info.h"
#include "core/json/json_reader.h"

#include <fmt/format.h>

#include <cmath>
#include <cstdlib>

#include "features/ai/harness/services/ai_text_format.h"
#include "features/ai/runtime/models/model_text.h"
#include "features/ai/runtime/services/runtime_notes.h"

namespace kestrova::ai {
namespace {

// Absent and null both read as no value, but a value of another type throws, so a malformed reply
// is not mistaken for one that merely leaves the field out.
std::optional<std::string> textField(const Json& map, const char* key) {
    if (!map.contains(key) || map[key].is_null()) {
        return std::nullopt;
    }
    if (!map[key].is_string()) {
        throw std::invalid_argument(std::string("\"") + key + "\" is not text");
    }
    return map[key].get<std::string>();
}

// The cast to unsigned char is needed because toupper is undefined for negative values, which a
// plain char can hold for bytes above 127.
std::string upper(std::string text) {
    for (char& c : text) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return text;
}

// A count, size or duration as the server wrote it; below zero is no value.
std::optional<std::int64_t> countIn(const Json& value) {
    // Zero passes as a real count. Callers for which zero means nothing, such as the context
    // length, have to test for it themselves.
    const auto n = wholeNumberIn(value);
    return n && *n >= 0 ? n : std::nullopt;
}

// Folds absent, unusable and negative values into 0, so metrics can be built from a line that
// carries just some of the counters.
std::int64_t countOf(const Json& line, const char* key) {
    return line.contains(key) ? countIn(line[key]).value_or(0) : 0;
}

}  // namespace

// Matches parts of the lowercased name, so tags and prefixes around the family name do not matter.
// The first family found wins, and a name with neither gets no profile, which leaves the request's
// temperature and the wider window limit in force. For example, "minicpm5-1b" with "Q4_K_M" gives
// temperature 0.9 (0.7 without thinking), top_p 0.95, min_p 0.0, inline thinking and a cap of
// 32768.
std::optional<OllamaModelProfile> OllamaModelProfile::forModel(
    const std::string& name, const std::optional<std::string>& quantization) {
    const std::string lower = asciiLower(name);
    if (lower.find("k2-horizon") != std::string::npos) {
        return OllamaModelProfile{OllamaSampling{1.0, std::nullopt, 0.95, std::nullopt}, false,
                                  std::nullopt};
    }
    if (lower.find("minicpm5") == std::string::npos) {
        return std::nullopt;
    }
    std::optional<int> cap;
    // Uppercased so that "q4_k_m" and "Q4_K_M" count alike. A missing quantization becomes empty
    // text, matches none of the 4-bit forms and leaves the window uncapped.
    const std::string q = upper(quantization.value_or(""));
    if (q.starts_with("Q4") || q.starts_with("IQ4") || q.find("FP4") != std::string::npos ||
        q.find("INT4") != std::string::npos) {
        cap = 32768;  // a 4-bit build stands in for a phone
    }
    // Only the smaller build has a separate temperature for replies without thinking; the other
    // uses 1.0 either way.
    if (lower.find("1b") != std::string::npos) {
        return OllamaModelProfile{OllamaSampling{0.9, 0.7, 0.95, 0.0}, true, cap};
    }
    return OllamaModelProfile{OllamaSampling{1.0, std::nullopt, 0.95, 0.0}, true, cap};
}

// Merges two replies about one model: the name and size come from the listing, the context length
// and capabilities from the show reply. A show value that is not a map is passed over, so a
// listing alone is enough to build the info.
OllamaModelInfo OllamaModelInfo::fromShow(const Json& listing, const Json& show) {
    Json details = Json::object();
    // The show reply's details win as a whole; the two maps are not merged field by field. Null
    // counts as absent and falls through to the listing.
    if (show.is_object() && show.contains("details") && !show["details"].is_null()) {
        details = show["details"];
    } else if (listing.contains("details") && !listing["details"].is_null()) {
        details = listing["details"];
    }
    if (!details.is_object()) {
        throw std::invalid_argument("\"details\" is not a map");
    }
    OllamaModelInfo info;
    if (show.is_object() && show.contains("model_info") && show["model_info"].is_object()) {
        constexpr std::string_view kSuffix = ".context_length";
        // The key's prefix varies with the model's architecture, so the search goes by suffix. The
        // first numeric match ends it even when its value is unusable, and contextLength then
        // stays unset.
        for (const auto& [key, value] : show["model_info"].items()) {
            if (key.size() >= kSuffix.size() && key.ends_with(kSuffix) && value.is_number()) {
                // A window of no tokens is none the server knows.
                if (const auto length = countIn(value); length && *length > 0) {
                    info.contextLength = *length;
                }
                break;
            }
        }
    }
    // "name" is preferred and "model" is the fallback. Without either the info is useless, since
    // the name is what later requests send to pick the model.
    auto name = textField(listing, "name");
    if (!name) {
        name = textField(listing, "model");
    }
    if (!name) {
        throw std::invalid_argument("the model has no name");
    }
    info.name = *name;
    // Both are optional, yet a value that is not text throws. The family is read below for that
    // type check alone, and its text is dropped.
    info.parameterSize = textField(details, "parameter_size");
    info.quantizationLevel = textField(details, "quantization_level");
    (void)textField(details, "family");
    // An absent or null size stays 0 and a negative one becomes 0; a value that is not a number
    // throws.
    if (listing.contains("size") && !listing["size"].is_null()) {
        if (!listing["size"].is_number()) {
            throw std::invalid_argument("\"size\" is not a number");
        }
        info.size = countIn(listing["size"]).value_or(0);
    }
    // Anything but text in the list is skipped. With no list the set stays empty, so thinking(),
    // tools() and vision() all answer false.
    if (show.is_object() && show.contains("capabilities") && show["capabilities"].is_array()) {
        for (const auto& item : show["capabilities"]) {
            if (item.is_string()) {
                info.capabilities.insert(item.get<std::string>());
            }
        }
    }
    return info;
}

// Reads a leading decimal number and one unit letter, in either case: "7.6B" gives 7.6, "500M"
// gives 0.5 and "1T" gives 1000. Text that does not begin with a digit or a point has no value.
std::optional<double> OllamaModelInfo::parameterBillions() const {
    if (!parameterSize) {
        return std::nullopt;
    }
    std::string_view text = trimLeading(*parameterSize);
    std::size_t i = 0;
    while (i < text.size() && ((text[i] >= '0' && text[i] <= '9') || text[i] == '.')) {
        ++i;
    }
    if (i == 0) {
        return std::nullopt;
    }
    const double number = std::strtod(std::string(text.substr(0, i)).c_str(), nullptr);
    text = trimLeading(text.substr(i));
    // A number with no unit is taken as billions, and so is one followed by a letter the switch
    // does not know.
    const char unit = text.empty() ? 'B' : static_cast<char>(std::toupper(text.front()));
    switch (unit) {
        case 'K':
            return number / 1000000.0;
        case 'M':
            return number / 1000.0;
        case 'T':
            return number * 1000.0;
        default:
            return number;
    }
}

// The smallest of the model's own length, 65536 and the profile's cap; an unknown length counts as
// 65536. A model of 131072 gets 65536, one of 8192 keeps 8192, and one of 131072 with a cap of
// 32768 gets 32768. The upper limit also makes the narrowing to int lossless.
int OllamaModelInfo::contextTokens() const {
    std::int64_t tokens = std::min<std::int64_t>(contextLength.value_or(65536), 65536);
    if (const auto p = profile(); p && p->contextCap) {
        tokens = std::min<std::int64_t>(tokens, *p->contextCap);
    }
    return static_cast<int>(tokens);
}

// The default and the maximum window are the same number, so the entry offers no room to raise it.
// The size on disk also serves as the memory estimate, and an unknown parameter count becomes 0.
LocalChatModel OllamaModelInfo::toChatModel() const {
    LocalChatModel model;
    model.id = chatModelId();
    model.displayName = name + " (Ollama)";
    model.memoryBaseBytes = size;
    model.fileSizeBytes = size;
    model.contextTokens = contextTokens();
    model.maxContextTokens = contextTokens();
    model.maxOutputTokens = 4096;
    model.fileType = LocalModelFileType::task;
    model.runtime = LocalModelRuntime::liteRt;
    model.supportsThinking = thinking();
    model.thinkingOptional = true;
    model.supportsTools = tools();
    model.supportsImages = vision();
    // Ollama runs wherever its server does; the prefix of the id, not this list, picks the runtime.
    model.platforms = {"macos", kThisPlatform};
    model.architectures = {"arm64", "aarch64", "x86_64"};
    model.rating = AiModelRating{std::nullopt, AiRatingEvidence::unrated, "2026-09-24"};
    model.parameterBillions = parameterBillions().value_or(0);
    return model;
}

double effectiveSamplingTemperature(double requested, std::optional<double> family) {
    return requested == 0.7 && family ? *family : requested;
}

Json jsonObjectOrEmpty(const Json& value) {
    if (value.is_object()) {
        return value;
    }
    // Tool arguments may arrive as JSON text instead of a map. Text that decodes to anything but a
    // map, such as "[1]", still ends as an empty map, so callers can rely on getting an object.
    if (value.is_string()) {
        const auto decoded = kestrova::readJsonOrDiscarded<Json>(value.get<std::string>());
        if (decoded.is_object()) {
            return decoded;
        }
    }
    return Json::object();
}

std::string ollamaNotRunningText(const std::string& baseUrl) {
    return "Ollama is not running at " + baseUrl +
           ". Start it (the Ollama app, or `ollama serve`) and try again.";
}

std::string ollamaNoModelText(const std::string& modelName) {
    return "Ollama has no model called \"" + modelName + "\". Pull it with `ollama pull " +
           modelName + "`.";
}

std::string ollamaUnreadableReplyText(const std::string& baseUrl) {
    return "The server at " + baseUrl +
           " did not answer as Ollama does. Check that the address is your Ollama server's and "
           "try again.";
}

// A 404 is worded as a missing model whatever its body says. Otherwise a JSON "error" text is
// quoted, and a body that is not JSON is quoted trimmed. Status 500 with {"error":"out of memory"}
// reads "Ollama answered 500: out of memory"; JSON without an error text leaves just the status.
OllamaException ollamaErrorFor(int status, const std::string& body, const std::string& modelName) {
    if (status == 404) {
        return OllamaException(ollamaNoModelText(modelName));
    }
    std::string detail;
    const auto json = kestrova::readJsonOrDiscarded<Json>(body);
    if (json.is_object() && json.contains("error") && json["error"].is_string()) {
        detail = json["error"].get<std::string>();
    } else if (json.is_discarded()) {
        detail = trimmedText(body);
    }
    // A status without a word of its own ends the sentence there.
    return OllamaException("Ollama answered " + std::to_string(status) +
                           (detail.empty() ? "." : ": " + detail));
}

// Expects the temperature already settled by the caller; the profile adds just top_p and min_p
// here. Streamed chat segments and one-off utility calls share it.
Json ollamaRequestBody(const OllamaModelInfo& model, const Json& messages, int outputLimit,
                       bool think, double temperature, bool stream,
                       const std::vector<AiFunctionDefinition>& tools) {
    Json body = Json::object();
    body["model"] = model.name;
    body["messages"] = messages;
    body["stream"] = stream;
    body["keep_alive"] = kOllamaKeepAlive;
    // A model that lists thinking gets the key whether it is true or false, so turning reasoning
    // off is stated and not left to the server's default. Other models never see the key.
    if (model.thinking()) {
        body["think"] = think;
    }
    if (!tools.empty()) {
        Json list = Json::array();
        for (const auto& tool : tools) {
            list.push_back({{"type", "function"},
                            {"function",
                             {{"name", tool.name},
                              {"description", tool.description},
                              {"parameters", tool.parameters}}}});
        }
        body["tools"] = list;
    }
    Json options = Json::object();
    options["num_ctx"] = model.contextTokens();
    options["temperature"] = temperature;
    const auto profile = model.profile();
    if (profile && profile->sampling) {
        options["top_p"] = profile->sampling->topP;
        // Tests whether a value is present, not whether it is above zero: a min_p of 0.0 is sent,
        // while a profile without one leaves the choice to the server.
        if (profile->sampling->minP) {
            options["min_p"] = *profile->sampling->minP;
        }
    }
    options["num_predict"] = outputLimit;
    body["options"] = options;
    return body;
}

// Rounds to the nearest millisecond: 2400000 ns gives 2 and 1500000 ns gives 2 as well.
std::int64_t ollamaDurationMs(const Json& line, const char* key) {
    return std::llround(static_cast<double>(countOf(line, key)) / 1e6);
}

// The values are positional: tokens read, tokens written, then the milliseconds spent on each.
// Counters the line lacks become 0.
AiInferenceMetrics ollamaMetricsOf(const Json& line) {
    return {countOf(line, "prompt_eval_count"), countOf(line, "eval_count"),
            ollamaDurationMs(line, "prompt_eval_duration"),
            ollamaDurationMs(line, "eval_duration")};
}

AiToolActivity ollamaWindowActivity(const OllamaModelInfo& model, int promptEstimate, int tools,
                                    int historyMessages, bool reasoning, double temperature) {
    std::vector<std::string> first;
    if (model.parameterSize) {
        first.push_back(*model.parameterSize);
    }
    if (model.quantizationLevel) {
        first.push_back(*model.quantizationLevel);
    }
    if (!model.capabilities.empty()) {
        std::string caps;
        // The set iterates in sorted order, so the same capabilities give the same text whatever
        // order the server listed them in.
        for (const auto& c : model.capabilities) {
            caps += (caps.empty() ? "" : ", ") + c;
        }
        first.push_back(caps);
    }
    std::string details;
    for (const auto& part : first) {
        details += (details.empty() ? "" : " · ") + part;
    }
    details += "\nPrompt: ~" + formatThousands(promptEstimate) + " tokens";
    if (tools > 0) {
        details += ", " + std::to_string(tools) + " tools";
    }
    details += ", " + std::to_string(historyMessages) + " earlier messages.";
    // Reasoning is mentioned just when the model can think, matching the request, which leaves out
    // the switch for other models.
    if (reasoning && model.thinking()) {
        details += "\nReasoning on.";
    }
    const auto profile = model.profile();
    if (profile && profile->contextCap) {
        details += "\nWindow: a phone's " + formatThousands(model.contextTokens()) +
                   ", since a 4-bit build stands in for a phone.";
    }
    if (profile && profile->sampling) {
        details += "\nSampling: temperature " + formatReal(temperature) + ", top_p " +
                   formatReal(profile->sampling->topP);
        if (profile->sampling->minP) {
            details += ", min_p " + formatReal(*profile->sampling->minP);
        }
        details += " (from the model card unless the request set it).";
    }
    AiToolActivity activity;
    activity.id = "context_window";
    activity.message =
        model.name + " · " + formatThousands(model.contextTokens()) + "-token window (Ollama)";
    activity.state = AiToolActivityState::done;
    activity.details = details;
    return activity;
}

// Takes one entry per reply whose final line arrived. Reads of 1200 and 80 become a total of 1280
// over "2 calls", with both counts listed.
AiToolActivity ollamaPromptReadActivity(const std::vector<std::int64_t>& reads,
                                        std::int64_t loadMs) {
    std::int64_t total = 0;
    std::string counts;
    for (const auto read : reads) {
        total += read;
        counts += (counts.empty() ? "" : ", ") + formatThousands(read);
    }
    std::string details =
        "Ollama reads only what its cache does not already hold. " +
        (reads.size() == 1 ? std::string("One call") : std::to_string(reads.size()) + " calls") +
        ": " + counts + " tokens";
    // Load time under a millisecond is left out; 2400 ms is shown as "2.4 s".
    if (loadMs >= 1) {
        details +=
            fmt::format("; loading the model took {:.1f} s", static_cast<double>(loadMs) / 1000.0);
    }
    details += ".";
    AiToolActivity activity;
    activity.id = "ollama_prompt_read";
    activity.message = "Read " + formatThousands(total) + " new prompt tokens";
    activity.state = AiToolActivityState::done;
    activity.details = details;
    return activity;
}

}  // namespace kestrova::ai
