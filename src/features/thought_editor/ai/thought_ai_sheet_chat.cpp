/*
 * Asks the chat for the note's conversation and passes on what the chat shows. The constructor
 * sets up a shared link, looks up the remembered conversation and sends a launch request whose
 * presenter fills in the link. From then on the coordinator's listener calls refresh, which turns
 * the presentation's current ids into a report. Presenter and listener hold the link weakly, so
 * destroying the chat object ends the reporting.
 */
#include "features/thought_editor/ai/thought_ai_sheet_chat.h"

#include "core/text/utf.h"
#include "core/text/whitespace.h"
#include "features/ai/chat/coordination/ai_chat_panel_holders.h"
#include "features/ai/chat/coordination/ai_chat_panel_providers.h"
#include "features/ai/chat/coordination/ai_chat_run_coordinator.h"
#include "features/ai/chat/coordination/ai_thought_chat_memory.h"
#include "features/ai/chat/models/ai_chat_workspace_context.h"

namespace kestrova::thought_editor {
namespace {

// Enough of the note for the chat to know what it is about; the turn reads the note itself.
constexpr std::size_t kExcerptUnits = 280;

// Each run of whitespace becomes one space, and leading and trailing whitespace is dropped: "a \n
// b" gives "a b". The limit is tested before a character is read, so a space and a surrogate pair
// added at 279 units end at 282.
std::string collapsedStart(std::string_view text) {
    std::string out;
    std::size_t units = 0;
    bool gap = false;
    for (std::size_t i = 0; i < text.size() && units < kExcerptUnits;) {
        const auto decoded = text::decodeUtf8At(text, i);
        if (text::isWhitespace(decoded.codePoint)) {
            gap = !out.empty();
        } else {
            if (gap) {
                out.push_back(' ');
                ++units;
                gap = false;
            }
            text::appendUtf8(out, decoded.codePoint);
            // A code point above 0xFFFF takes a surrogate pair in UTF-16, hence two units.
            units += decoded.codePoint > 0xFFFF ? 2 : 1;
        }
        i += decoded.size;
    }
    return out;
}

}  // namespace

ThoughtAiSheetNote thoughtAiSheetNote(const db::Thought& thought) {
    const ai::AiThoughtLabelSource source{thought.title.value_or(""), thought.preview,
                                          thought.bodyPlaintext};
    return {.thoughtId = thought.id,
            .title = ai::thoughtContextLabel(thought.id, source),
            .excerpt = collapsedStart(thought.bodyPlaintext),
            .sensitive = thought.isSensitive};
}

// The presentation is empty until the chat answers, and the listener stays 0 while none is
// registered.
struct ThoughtAiSheetChat::Link {
    std::int64_t thoughtId = 0;
    Report report;
    std::optional<ai::AiChatPanelPresentation> presentation;
    int listener = 0;

    // Silent until both a presentation and a report callback exist. A presentation that lacks one
    // of the id callbacks reports that id as none.
    void refresh() const {
        if (!presentation || !report) {
            return;
        }
        report(ThoughtAiReport{.thoughtId = thoughtId,
                               .conversationId = presentation->currentConversationId
                                                     ? presentation->currentConversationId()
                                                     : std::nullopt,
                               .answerId = presentation->latestAnswerId
                                               ? presentation->latestAnswerId()
                                               : std::nullopt});
    }
};

ThoughtAiSheetChat::ThoughtAiSheetChat(ProviderContainer& container, ThoughtAiSheetNote note,
                                       Report report)
    : link_(std::make_shared<Link>()) {
    // Filled in before the request goes out, so a presenter called at once finds the link
    // complete.
    link_->thoughtId = note.thoughtId;
    link_->report = std::move(report);
    std::optional<std::string> remembered;
    // Without a memory or a record for the note, the request carries no conversation.
    if (const auto memory = container.read(ai::thoughtAiChatMemoryProvider)) {
        if (const auto record = memory->recordOf(note.thoughtId)) {
            remembered = record->conversationId;
        }
    }
    std::weak_ptr<Link> weak = link_;
    container.notifier(ai::aiChatLaunchRequestProvider)
        ->request({.thoughtId = note.thoughtId,
                   .title = std::move(note.title),
                   .excerpt = std::move(note.excerpt),
                   .conversationId = std::move(remembered),
                   .sensitive = note.sensitive,
                   .presenter = [weak](ai::AiChatPanelPresentation presentation) {
                       const auto link = weak.lock();
                       // The first presentation wins. Replacing it would lose the coordinator that
                       // issued the listener id, and the destructor could not unregister it.
                       if (!link || link->presentation) {
                           return;
                       }
                       link->presentation = std::move(presentation);
                       if (const auto& coordinator = link->presentation->coordinator) {
                           link->listener = coordinator->addListener([weak] {
                               if (const auto alive = weak.lock()) {
                                   alive->refresh();
                               }
                           });
                       }
                       // Reports the starting state at once, since the listener runs on later
                       // changes.
                       link->refresh();
                   }});
}

ThoughtAiSheetChat::~ThoughtAiSheetChat() {
    if (link_->presentation && link_->presentation->coordinator && link_->listener != 0) {
        link_->presentation->coordinator->removeListener(link_->listener);
    }
}

bool ThoughtAiSheetChat::presented() const {
    return link_->presentation.has_value();
}

void rememberThoughtAiReport(ProviderContainer& container, const ThoughtAiReport& report) {
    if (const auto memory = container.read(ai::thoughtAiChatMemoryProvider)) {
        memory->remember(report.thoughtId, report.conversationId, report.answerId);
    }
}

}  // namespace kestrova::thought_editor
