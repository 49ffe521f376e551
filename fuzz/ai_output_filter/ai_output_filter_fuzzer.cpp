// libFuzzer target over the model output filter. The first byte picks where the text is split
// into two chunks; the whole text also goes through the one-shot form, the clean-up and each
// call reader on its own. The split must not change what comes out.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "features/ai/harness/services/ai_call_syntax.h"
#include "features/ai/harness/services/ai_model_output_filter.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::size_t cut = text.empty() ? 0 : data[0] % (text.size() + 1);

    kestrova::ai::AiModelOutputFilter whole;
    const auto a = whole.add(text).merge(whole.finish());
    kestrova::ai::AiModelOutputFilter split;
    auto b = split.add(text.substr(0, cut));
    b = b.merge(split.add(text.substr(cut)));
    b = b.merge(split.finish());
    if (a.text != b.text || a.reasoning != b.reasoning || a.calls != b.calls)
        std::abort();

    (void)kestrova::ai::filterText(text);
    (void)kestrova::ai::cleanAnswer(text, text.substr(0, cut));
    (void)kestrova::ai::GemmaCallSyntax::parse(text);
    (void)kestrova::ai::JsonCallSyntax::parse(text);
    (void)kestrova::ai::XmlCallSyntax::parse(text);
    return 0;
}
