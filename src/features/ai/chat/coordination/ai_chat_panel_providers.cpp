/*
 * Connects the chat memory to the preferences store through read, write and log callbacks, and
 * creates the scroll offsets as one shared object without storage behind it.
 */
#include "features/ai/chat/coordination/ai_chat_panel_providers.h"

#include "core/log/debug_log.h"
#include "core/prefs/preferences_provider.h"

namespace kestrova::ai {

const Provider<std::shared_ptr<ThoughtAiChatMemory>> thoughtAiChatMemoryProvider(
    [](Ref& ref) {
        auto prefs = ref.watch(preferencesStoreProvider);
        // The read and write callbacks hold their own pointer to the store. With a null store, a
        // read answers nullopt and a write is dropped, so nothing is kept.
        return std::make_shared<ThoughtAiChatMemory>(ThoughtAiChatMemory::Storage{
            .read = [prefs]() -> std::optional<std::string> {
                return prefs ? prefs->getString(kThoughtAiChatMemoryPreference) : std::nullopt;
            },
            .write =
                [prefs](const std::string& json) {
                    if (prefs) {
                        prefs->setString(kThoughtAiChatMemoryPreference, json);
                    }
                },
            .logDiagnostic = [](const std::string& message) { debugLog(message); }});
    },
    {.name = "thoughtAiChatMemoryProvider"});

const Provider<std::shared_ptr<AiChatScrollOffsets>> aiChatScrollOffsetsProvider(
    [](Ref&) { return std::make_shared<AiChatScrollOffsets>(); },
    {.name = "aiChatScrollOffsetsProvider"});

}  // namespace kestrova::ai
