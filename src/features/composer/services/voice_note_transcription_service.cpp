/*
 * Turns a recording's path into a parsed transcript and cuts transcripts into a headline and
 * paragraphs. A call races the invoker's answer against a one-shot timer over one shared
 * completer; whichever comes first settles it, and an answered JSON value then goes through the
 * fromMap parsers. Those treat a missing or null key as absent but throw on a wrong type. The text
 * helpers at the end are free functions that keep no state.
 */
#include "features/composer/services/voice_note_transcription_service.h"

#include <glib.h>

#include <memory>

#include "core/async/completer.h"
#include "core/async/timer.h"
#include "core/text/whitespace.h"

namespace kestrova::composer {

namespace {

// Missing and null both give none, while a blank string gives a present "" after trimming. A
// number is refused, not turned into text.
std::optional<std::string> optionalText(const nlohmann::json& map, const char* key) {
    const auto it = map.find(key);
    if (it == map.end() || it->is_null())
        return std::nullopt;
    if (!it->is_string())
        throw TranscriptionTypeError(std::string("\"") + key + "\" is not a text");
    return std::string(text::trim(it->get<std::string>()));
}

// Whole and fractional JSON numbers both pass, so 3 comes back as 3.0; a numeric string such as
// "3" throws.
std::optional<double> optionalNumber(const nlohmann::json& map, const char* key) {
    const auto it = map.find(key);
    if (it == map.end() || it->is_null())
        return std::nullopt;
    if (!it->is_number())
        throw TranscriptionTypeError(std::string("\"") + key + "\" is not a number");
    return it->get<double>();
}

}  // namespace

VoiceNoteTranscriptionSegment VoiceNoteTranscriptionSegment::fromMap(const nlohmann::json& map) {
    VoiceNoteTranscriptionSegment s;
    s.text = optionalText(map, "text").value_or("");
    s.startSeconds = optionalNumber(map, "startSeconds");
    s.durationSeconds = optionalNumber(map, "durationSeconds");
    s.confidence = optionalNumber(map, "confidence");
    return s;
}

VoiceNoteTranscriptionResult VoiceNoteTranscriptionResult::fromMap(const nlohmann::json& map) {
    if (!map.is_object())
        throw TranscriptionTypeError("the answer is not a map");
    VoiceNoteTranscriptionResult r;
    r.text = optionalText(map, "text").value_or("");
    if (const auto it = map.find("segments"); it != map.end() && !it->is_null()) {
        if (!it->is_array())
            throw TranscriptionTypeError("\"segments\" is not a list");
        // Entries that are not objects are skipped, but an object with a wrongly typed value
        // throws and the whole result is lost with it.
        for (const auto& entry : *it) {
            if (entry.is_object())
                r.segments.push_back(VoiceNoteTranscriptionSegment::fromMap(entry));
        }
    }
    r.localeIdentifier = optionalText(map, "localeIdentifier");
    return r;
}

VoiceNoteTranscriptionService::VoiceNoteTranscriptionService(TranscriptionInvoker invoker,
                                                             std::chrono::milliseconds timeout)
    : invoker_(std::move(invoker)), timeout_(timeout) {}

// A fixed answer: neither the locale nor a configured invoker changes it.
VoiceNoteTranscriptionAvailability VoiceNoteTranscriptionService::checkAvailability(
    std::string_view) const {
    // No speech recogniser ships for this desktop.
    return {false, "platform_unavailable", "Coming soon to Linux"};
}

Task<VoiceNoteTranscriptionResult> VoiceNoteTranscriptionService::transcribeLocalFile(
    std::string filePath, std::string localeIdentifier) const {
    if (!invoker_)
        throw TranscriptionPlatformError(
            "missing handler", "No handler for the channel " + std::string(kTranscriptionChannel));
    // The first of the answer and the timeout wins.
    Completer<nlohmann::json> answer;
    // Takes all it needs as parameters and captures nothing: a coroutine frame keeps its
    // parameters but not the closure's captures, and after a timeout this call can outlive the
    // closure.
    auto call = [](TranscriptionInvoker invoker, nlohmann::json args,
                   Completer<nlohmann::json> done) -> Task<void> {
        try {
            auto calling = invoker(kTranscribeLocalFileMethod, std::move(args));
            auto value = co_await std::move(calling);
            // After a timeout the completer is already settled, so a late answer is dropped here.
            // The timeout does not stop the invoker's call itself.
            if (!done.isCompleted())
                done.complete(std::move(value));
        } catch (...) {
            if (!done.isCompleted())
                done.completeError(std::current_exception());
        }
    };
    spawn(call(invoker_,
               nlohmann::json{{"filePath", filePath}, {"localeIdentifier", localeIdentifier}},
               answer),
          "voice note transcription");
    // The callback holds its own copy of the completer, which shares its state with the one
    // awaited below.
    Timer timeout = Timer::oneShot(timeout_, [answer]() mutable {
        if (!answer.isCompleted()) {
            answer.completeError(std::make_exception_ptr(TranscriptionPlatformError(
                "transcription_timeout", "Voice note transcription timed out. Try again.")));
        }
    });
    const nlohmann::json value = co_await answer.future();
    // Reached only when a value arrived. If the await throws, a timer that still fires finds the
    // completer settled and does nothing.
    timeout.cancel();
    // Checked before parsing, which would report null as a wrong type and not as an empty answer.
    if (value.is_null())
        throw TranscriptionPlatformError("empty_response",
                                         "The transcription service returned no response.");
    co_return VoiceNoteTranscriptionResult::fromMap(value);
}

std::optional<std::string> localTranscriptionPath(std::string_view path) {
    const std::string trimmed(text::trim(path));
    if (trimmed.empty())
        return std::nullopt;
    g_autofree char* scheme = g_uri_parse_scheme(trimmed.c_str());
    if (scheme == nullptr)
        return trimmed;
    if (g_ascii_strcasecmp(scheme, "file") != 0)
        return std::nullopt;
    g_autofree char* file = g_filename_from_uri(trimmed.c_str(), nullptr, nullptr);
    if (file == nullptr)
        return trimmed;
    return std::string(file);
}

// Takes the text up to the first full stop or line break: "Buy milk. Then bread" gives "Buy milk".
// Blank input gives none.
std::optional<std::string> transcriptHeadlineOf(std::string_view raw) {
    std::string textValue(text::trim(raw));
    if (textValue.empty())
        return std::nullopt;
    // Erasing just the '\r' leaves `at` on the '\n', so the search carries on from there.
    for (std::size_t at = 0; (at = textValue.find("\r\n", at)) != std::string::npos;)
        textValue.erase(at, 1);
    const auto cut = textValue.find_first_of(".\n");
    const std::string_view head = text::trim(std::string_view(textValue).substr(0, cut));
    if (!head.empty())
        return std::string(head);
    // Reached when the text opens with a full stop, as in ".5 litres": the head is empty, so the
    // first non-blank line is taken whole.
    std::string_view rest = textValue;
    while (!rest.empty()) {
        const auto end = rest.find('\n');
        const auto line = text::trim(rest.substr(0, end));
        if (!line.empty())
            return std::string(line);
        if (end == std::string_view::npos)
            break;
        rest.remove_prefix(end + 1);
    }
    return std::nullopt;
}

// "a\n \nb" gives "a" and "b", while a single line break stays inside its paragraph.
std::vector<std::string> transcriptParagraphs(std::optional<std::string_view> raw) {
    std::vector<std::string> out;
    if (!raw)
        return out;
    const std::string_view trimmed = text::trim(*raw);
    if (trimmed.empty())
        return out;
    // Split at a line break, any white space, and another line break.
    std::size_t start = 0;
    std::size_t i = 0;
    while (i < trimmed.size()) {
        if (trimmed[i] == '\n') {
            std::size_t j = i + 1;
            while (j < trimmed.size() && trimmed[j] != '\n' &&
                   (trimmed[j] == ' ' || trimmed[j] == '\t' || trimmed[j] == '\r' ||
                    trimmed[j] == '\f' || trimmed[j] == '\v'))
                ++j;
            if (j < trimmed.size() && trimmed[j] == '\n') {
                // In a run of four line breaks the second pair encloses nothing, so the empty
                // piece is left out.
                const auto piece = text::trim(trimmed.substr(start, i - start));
                if (!piece.empty())
                    out.emplace_back(piece);
                start = j + 1;
                i = j + 1;
                continue;
            }
        }
        ++i;
    }
    const auto piece = text::trim(trimmed.substr(start));
    if (!piece.empty())
        out.emplace_back(piece);
    return out;
}

}  // namespace kestrova::composer
