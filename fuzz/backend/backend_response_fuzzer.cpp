// libFuzzer target over what the backend client reads from a server: a response body as JSON
// (error bodies, successful answers), a realtime frame taken apart as the client does, and the
// same bytes as a server-sent event stream split at an input-chosen point.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "services/backend/backend_json.h"
#include "services/backend/sse_parser.h"

using namespace kestrova::backend;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);

    const Json body = parseJsonOrNull(text);
    (void)firstText(body, {"msg", "message", "error_description", "error", "code"});
    try {
        const Json answer = parseResponseJson(
            text, [](const std::string& message) { return std::runtime_error(message); });
        if (!answer.is_null() && !answer.is_object() && !answer.is_array() &&
            !answer.is_primitive()) {
            __builtin_trap();
        }
        (void)answer.dump(-1, ' ', false, Json::error_handler_t::replace);
    } catch (const std::runtime_error&) {
        // a body nested too deeply: the caller's error
    }

    // A realtime frame, read the way the client reads one.
    if (body.is_object()) {
        const Json payload = body.value("payload", Json());
        (void)firstText(body, {"event", "topic", "ref"});
        (void)firstText(payload, {"status", "event"});
        if (payload.is_object() && payload.contains("response")) {
            (void)firstText(payload["response"], {"reason", "message"});
        }
    }

    SseParser parser;
    const std::size_t split = size == 0 ? 0 : data[0] % (size + 1);
    (void)parser.feed(std::string_view(text).substr(0, split));
    (void)parser.feed(std::string_view(text).substr(split));
    (void)parser.finish();
    return 0;
}
