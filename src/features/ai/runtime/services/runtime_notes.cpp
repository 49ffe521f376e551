/*
 * Builds the finished activity notes that describe an on-device reply's context window and prompt
 * cost. Each public builder gathers sentences from its input and passes them to doneNote(), which
 * joins them into one activity already marked done. Parts that do not apply, such as tools or load
 * time, are left out rather than shown as zero.
 */
#include "features/ai/runtime/services/runtime_notes.h"

#include <fmt/format.h>

#include <cmath>
#include <numeric>

#include "features/ai/harness/services/ai_text_format.h"

namespace kestrova::ai {
namespace {

// Puts a newline between the lines but not after the last.
AiToolActivity doneNote(std::string id, std::string label, const std::vector<std::string>& lines) {
    AiToolActivity activity;
    activity.id = std::move(id);
    activity.message = std::move(label);
    activity.state = AiToolActivityState::done;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        activity.details += (i ? "\n" : "") + lines[i];
    }
    return activity;
}

}  // namespace

std::string formatReal(double value) {
    std::string text = fmt::format("{}", value);
    // Looks for any sign that the text should stay as it is: a point, an exponent, or the "n"
    // found in both "nan" and "inf". So "1" becomes "1.0", while "0.9" and "1e+20" are unchanged.
    if (text.find_first_of(".eEn") == std::string::npos) {
        text += ".0";
    }
    return text;
}

AiToolActivity llamaWindowActivity(const LlamaWindowNoteInput& in) {
    const std::string templateName =
        in.format == LocalChatFormatKind::miniCpm5 ? "MiniCPM5" : "K2 Horizon";
    // Divides by 1024 three times over, so 1610612736 bytes read as "1.50 GB".
    std::string first =
        fmt::format("{:.2f}", static_cast<double>(in.loaded.modelBytes) / 1073741824.0) +
        " GB of weights, f16 cache, " + templateName + " template";
    // A load of 2300 ms adds "; loaded in 2.3 s"; the full stop comes afterwards so that it closes
    // the sentence either way.
    if (in.loadMs) {
        first += fmt::format("; loaded in {:.1f} s", static_cast<double>(*in.loadMs) / 1000.0);
    }
    first += ".";
    std::string prompt = "Prompt: ~" + formatThousands(in.promptEstimate) + " tokens";
    if (in.tools > 0) {
        prompt += ", " + std::to_string(in.tools) + " tools";
    }
    prompt += ", " + std::to_string(in.historyMessages) + " earlier messages.";
    std::vector<std::string> lines{first, prompt};
    if (in.reasoning) {
        lines.emplace_back("Reasoning on.");
    }
    // Only the temperature comes from the input. The top_p and min_p values are fixed words, so
    // changing them in the sampler means changing this text too.
    lines.push_back("Sampling: temperature " + formatReal(in.temperature) +
                    " (the model card's), top_p 0.95, min_p 0.");
    return doneNote("context_window",
                    in.displayName + " · " + formatThousands(in.loaded.contextTokens) +
                        "-token window (llama.cpp)",
                    lines);
}

AiToolActivity llamaPromptReadActivity(const std::vector<int>& reads) {
    // The 64-bit start value makes the whole sum 64-bit; a plain 0 would add in int. Reads of 1200
    // and 300 give a total of 1500 over "2 calls".
    const std::int64_t total = std::accumulate(reads.begin(), reads.end(), std::int64_t{0});
    std::string counts;
    for (std::size_t i = 0; i < reads.size(); ++i) {
        counts += (i ? ", " : "") + formatThousands(reads[i]);
    }
    const std::string calls =
        reads.size() == 1 ? "One call" : std::to_string(reads.size()) + " calls";
    return doneNote("llama_prompt_read", "Read " + formatThousands(total) + " new prompt tokens",
                    {"llama.cpp reads only what its cache does not already hold. " + calls + ": " +
                     counts + " tokens."});
}

AiToolActivity liteRtWindowActivity(const LiteRtWindowNoteInput& in) {
    std::string loaded = "Loaded with a " + formatThousands(in.loadedWindow) + "-token window";
    // The turn's limit is mentioned only when it is smaller than the loaded window; the note's
    // title shows the turn's window in both cases.
    if (in.turnWindow < in.loadedWindow) {
        loaded += "; this turn may use " + formatThousands(in.turnWindow);
    }
    loaded += ".";
    // Adds the four estimated parts: 400 for instructions, 600 for tools, 1000 for history and 50
    // for the request give 2050. The reply reserve is not part of it and has its own line.
    const int total = in.instructions + in.toolDefinitions + in.history + in.request;
    std::string prompt = "Prompt: ~" + formatThousands(total) + " tokens: instructions ~" +
                         formatThousands(in.instructions);
    if (in.tools > 0) {
        prompt += ", " + std::to_string(in.tools) + " tool definitions ~" +
                  formatThousands(in.toolDefinitions);
    }
    prompt += ", history ~" + formatThousands(in.history) + " (" +
              std::to_string(in.historyMessages) + " messages), request ~" +
              formatThousands(in.request) + ".";
    std::vector<std::string> lines{
        loaded, prompt,
        "Reserved for each reply step: " + formatThousands(in.reserve) + " tokens."};
    if (!in.hasBudget) {
        lines.emplace_back("No tools on this turn.");
    } else {
        if (in.budgetWindow) {
            // Rounds down to whole tokens: a window of 8192 at 0.8 is 6553.6 and shows 6553. The
            // percentage below is rounded to nearest instead, because 0.29 * 100 falls just under
            // 29 in floating point and would be cut to 28.
            const auto at = static_cast<std::int64_t>(
                std::floor(static_cast<double>(*in.budgetWindow) * in.compactionFraction));
            lines.push_back("Compacts older tool results at " + formatThousands(at) + " tokens (" +
                            std::to_string(std::lround(in.compactionFraction * 100)) +
                            "% of the window).");
        }
        lines.emplace_back("Tool use ends when it stops making progress.");
    }
    return doneNote("context_window",
                    in.displayName + " · " + formatThousands(in.turnWindow) + "-token window",
                    lines);
}

}  // namespace kestrova::ai
