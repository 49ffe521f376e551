/*
 * Sorts a tapped URI into a kind by its text alone, then runs that kind's path as a coroutine: a
 * note lookup, an open outside, a question first, or just a toast. Effects go through the
 * callbacks in deps_. Errors from note lookups and from the outside open are caught, logged and
 * shown as a toast. After a wait, shown() is asked again before the UI is touched. The handler
 * must be owned by a shared_ptr, because its coroutines hold shared_from_this() while they are
 * suspended.
 */
#include "features/ai/chat/presentation/send/ai_chat_link_handler.h"

#include <algorithm>
#include <cctype>

#include "core/log/debug_log.h"
#include "db/tables/ai_thought_link.h"

namespace kestrova::ai {
namespace {

// The URI's scheme in lower case; empty when it has none.
std::string schemeOf(std::string_view uri) {
    const std::size_t colon = uri.find(':');
    if (colon == std::string_view::npos || colon == 0 ||
        !std::isalpha(static_cast<unsigned char>(uri.front()))) {
        return {};
    }
    std::string scheme;
    for (const char c : uri.substr(0, colon)) {
        // The ctype functions are undefined for negative values, which a plain char can hold for
        // non-ASCII bytes.
        const auto u = static_cast<unsigned char>(c);
        if (!std::isalnum(u) && c != '+' && c != '-' && c != '.') {
            return {};
        }
        scheme += static_cast<char>(std::tolower(u));
    }
    return scheme;
}

}  // namespace

AiLinkTarget classifyAiLink(std::string_view uri) {
    if (const std::optional<std::string> key = db::AiThoughtLink::keyFromUri(uri)) {
        return {AiLinkKind::thought, *key};
    }
    const std::string scheme = schemeOf(uri);
    if (scheme == "kestrova") {
        return {AiLinkKind::invalidThought, {}};
    }
    if (scheme == "http" || scheme == "https" || scheme == "mailto") {
        return {AiLinkKind::external, {}};
    }
    if (scheme.empty()) {
        return {AiLinkKind::unopenable, {}};
    }
    return {AiLinkKind::confirm, {}};
}

AiChatLinkHandler::AiChatLinkHandler(AiChatLinkDeps deps) : deps_(std::move(deps)) {}

// Does not ask shown() itself; callers do that after a wait.
void AiChatLinkHandler::toast(const std::string& message, bool isError) const {
    if (deps_.toast) {
        deps_.toast(message, isError);
    }
}

void AiChatLinkHandler::log(const std::string& message) const {
    if (deps_.log) {
        deps_.log(message);
    } else {
        debugLog(message, "LOCAL_AI");
    }
}

Task<void> AiChatLinkHandler::handleLinkTap(std::string uri) {
    auto self = shared_from_this();
    const AiLinkTarget target = classifyAiLink(uri);
    switch (target.kind) {
        case AiLinkKind::invalidThought:
            toast(kThoughtLinkInvalid, true);
            co_return;
        case AiLinkKind::unopenable:
            toast(kUnableToOpenLink, true);
            co_return;
        case AiLinkKind::external: {
            auto opening = openExternal(std::move(uri));
            co_await std::move(opening);
            co_return;
        }
        case AiLinkKind::confirm: {
            // With nobody to ask, the link stays closed.
            if (!deps_.confirmOtherScheme) {
                co_return;
            }
            // The callback takes its own copy, which leaves `uri` whole for the open after the
            // answer.
            auto asking = deps_.confirmOtherScheme(uri);
            const bool open = co_await std::move(asking);
            if (open && shown()) {
                auto opening = openExternal(std::move(uri));
                co_await std::move(opening);
            }
            co_return;
        }
        case AiLinkKind::thought:
            break;
    }
    auto finding = findByKey(target.key);
    const std::optional<db::Thought> thought = co_await std::move(finding);
    if (!thought) {
        if (shown()) {
            toast(kThoughtUnavailable, true);
        }
        co_return;
    }
    // openThought reads the note again by its local id, so a note deleted since the lookup is
    // still noticed.
    auto opening = openThought(thought->id);
    co_await std::move(opening);
}

Task<std::optional<db::Thought>> AiChatLinkHandler::findByKey(std::string key) {
    std::optional<db::Thought> thought;
    try {
        // A key that parses as a local id is looked up by id; any other key is taken as a sync id.
        if (const auto id = db::parseLocalThoughtKey(key)) {
            if (deps_.thoughtById) {
                auto reading = deps_.thoughtById(*id);
                thought = co_await std::move(reading);
            }
        } else if (deps_.thoughtBySyncId) {
            auto reading = deps_.thoughtBySyncId(key);
            thought = co_await std::move(reading);
        }
    } catch (...) {
        log("Failed to resolve AI thought citation " + key + ": " +
            describeError(std::current_exception()));
        co_return std::nullopt;
    }
    // The lookups can return deleted rows, which count as not found.
    if (thought && thought->deleted) {
        co_return std::nullopt;
    }
    co_return thought;
}

Task<void> AiChatLinkHandler::openThought(std::int64_t id) {
    auto self = shared_from_this();
    std::optional<db::Thought> thought;
    try {
        if (deps_.thoughtById) {
            auto reading = deps_.thoughtById(id);
            thought = co_await std::move(reading);
        }
    } catch (...) {
        log("Failed to resolve AI thought citation " + std::to_string(id) + ": " +
            describeError(std::current_exception()));
        // An error ends up as the same "unavailable" toast as a missing note.
        thought.reset();
    }
    if (!shown()) {
        co_return;
    }
    if (!thought || thought->deleted) {
        toast(kThoughtUnavailable, true);
        co_return;
    }
    if (deps_.openThought) {
        deps_.openThought(thought->id);
    }
}

Task<void> AiChatLinkHandler::openExternal(std::string uri) {
    auto self = shared_from_this();
    // Stays false when no opener is set, so that case gets the toast too.
    bool opened = false;
    try {
        if (deps_.openExternal) {
            auto opening = deps_.openExternal(std::move(uri));
            opened = co_await std::move(opening);
        }
    } catch (...) {
        log("Failed to open AI chat link: " + describeError(std::current_exception()));
        opened = false;
    }
    if (!opened && shown()) {
        toast(kUnableToOpenLink, true);
    }
}

}  // namespace kestrova::ai
