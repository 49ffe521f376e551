/*
 * Splits streamed model output into visible text, reasoning and function calls while the chunks
 * arrive. Each add joins the new chunk to the tail held back from the last one and runs process,
 * which switches between plain text and an open block. The open block and its text so far live in
 * the filter between calls, and closeBlock interprets them once the closer arrives. finish must
 * follow the last chunk, since it releases the held tail and closes a block that never ended.
 */
#include "features/ai/harness/services/ai_model_output_filter.h"

#include <array>
#include <utility>

#include "core/text/whitespace.h"
#include "features/ai/harness/services/ai_call_syntax.h"

namespace kestrova::ai {
namespace {

using Kind = AiModelOutputFilter::BlockKind;

struct BlockEntry {
    std::string_view open;
    Kind kind;
    std::string_view close;
};

// Markers that start a block, with the text that ends it. Each opener must have its only "<" at
// the front, because the search and the hold-back look for that character; the same goes for
// closers longer than one character.
constexpr std::array<BlockEntry, 8> kBlocks{{
    {"<|tool_call>", Kind::gemmaCall, "<tool_call|>"},
    {"<tool_call>", Kind::jsonCall, "</tool_call>"},
    {"<function name=", Kind::xmlCall, "</function>"},
    {"<|channel>", Kind::reasoning, "<channel|>"},
    {"<think>", Kind::reasoning, "</think>"},
    {"<|im_start|>", Kind::roleHeader, "\n"},
    {"<|turn>", Kind::roleHeader, "\n"},
    {"<start_of_turn>", Kind::roleHeader, "\n"},
}};

// Markers dropped on their own, with the text around them kept. Block closers such as "</think>"
// are listed too, so one without its opener does not show up in the reply. The rule about "<"
// holds here as well.
constexpr std::array<std::string_view, 25> kStandalone{"<|\"|>",
                                                       "<tool_call|>",
                                                       "<|tool_response>",
                                                       "<tool_response|>",
                                                       "<channel|>",
                                                       "<turn|>",
                                                       "<|image>",
                                                       "<image|>",
                                                       "<|audio>",
                                                       "<audio|>",
                                                       "<end_of_turn>",
                                                       "<start_of_image>",
                                                       "<end_of_image>",
                                                       "<bos>",
                                                       "<eos>",
                                                       "<pad>",
                                                       "</think>",
                                                       "</tool_call>",
                                                       "<tool_response>",
                                                       "</tool_response>",
                                                       "<|im_end|>",
                                                       "<|endoftext|>",
                                                       "<|eot_id|>",
                                                       "<|start_header_id|>",
                                                       "<|end_header_id|>"};

template <typename F>
void forEachMarker(F&& f) {
    for (const auto& b : kBlocks)
        f(b.open);
    for (const auto m : kStandalone)
        f(m);
}

struct MarkerMatch {
    std::size_t position;
    std::string_view marker;
};

// Finds the first marker in the text. A "<" that starts no marker is passed over, and if several
// markers fit at one place the longest wins, whatever the table order.
std::optional<MarkerMatch> nextMarker(std::string_view s) {
    for (std::size_t at = s.find('<'); at != std::string_view::npos; at = s.find('<', at + 1)) {
        std::string_view best;
        forEachMarker([&](std::string_view m) {
            if (m.size() > best.size() && s.substr(at).starts_with(m))
                best = m;
        });
        if (!best.empty())
            return MarkerMatch{at, best};
    }
    return std::nullopt;
}

// Length of the tail that could still grow into one of the candidates.
template <typename Candidates>
std::size_t heldTail(std::string_view s, Candidates&& candidates) {
    // Only the last "<" matters, since no marker contains a second one. "Hello <thi" holds back 4
    // characters because "<think>" could follow; "x <z" holds back none.
    const std::size_t at = s.rfind('<');
    if (at == std::string_view::npos)
        return 0;
    const std::string_view tail = s.substr(at);
    bool held = false;
    candidates([&](std::string_view m) {
        if (tail.size() < m.size() && m.starts_with(tail))
            held = true;
    });
    return held ? tail.size() : 0;
}

AiFilteredOutput closeBlock(Kind kind, const std::string& b) {
    AiFilteredOutput out;
    switch (kind) {
        case Kind::gemmaCall:
            out.calls = GemmaCallSyntax::parse(b);
            break;
        case Kind::jsonCall:
            out.calls = JsonCallSyntax::parse(b);
            break;
        case Kind::xmlCall:
            if (auto call = XmlCallSyntax::parse(b))
                out.calls.push_back(std::move(*call));
            break;
        case Kind::reasoning:
            // For a block that begins with "thought", that word and one line break are removed and
            // other white space stays. Other reasoning is trimmed on both sides.
            if (b.starts_with("thought")) {
                std::string_view rest = std::string_view(b).substr(7);
                if (rest.starts_with("\r\n")) {
                    rest.remove_prefix(2);
                } else if (rest.starts_with('\n')) {
                    rest.remove_prefix(1);
                }
                out.reasoning = rest;
            } else {
                out.reasoning = text::jsTrim(b);
            }
            break;
        // A role header yields nothing, so the role name up to the line break disappears from the
        // reply.
        case Kind::roleHeader:
            break;
    }
    return out;
}

}  // namespace

AiFilteredOutput AiModelOutputFilter::add(const std::string& chunk) {
    pending_ += chunk;
    return process(false);
}

AiFilteredOutput AiModelOutputFilter::finish() {
    // The final pass holds nothing back, so a tail such as "<thi" comes out as text or joins the
    // open block.
    auto out = process(true);
    if (open_) {
        // A block cut off by the end of the output is still read, so an unfinished Gemma call can
        // yield the arguments it has. The resets leave the filter as new.
        out = out.merge(closeBlock(open_->kind, blockText_));
        open_.reset();
        blockText_.clear();
    }
    return out;
}

// Takes "Hi <thi" and then "nk>a</think>b" like this: the first call returns "Hi " and holds
// "<thi"; the second sees "<think>a</think>b" and returns reasoning "a" and text "b".
AiFilteredOutput AiModelOutputFilter::process(bool final) {
    // Moved into a local because s is a view of it and pending_ is assigned again inside the loop.
    const std::string all = std::exchange(pending_, {});
    std::string_view s = all;
    AiFilteredOutput out;
    while (!s.empty()) {
        if (!open_) {
            const auto m = nextMarker(s);
            if (!m) {
                const std::size_t hold = final ? 0 : heldTail(s, [](auto f) { forEachMarker(f); });
                out.text.append(s.substr(0, s.size() - hold));
                pending_ = s.substr(s.size() - hold);
                break;
            }
            out.text.append(s.substr(0, m->position));
            s.remove_prefix(m->position + m->marker.size());
            // A standalone marker matches no entry here, so open_ stays empty and the loop goes on
            // with plain text.
            for (const auto& b : kBlocks) {
                if (b.open == m->marker)
                    open_ = Block{b.kind, b.close};
            }
            continue;
        }
        // Inside a block only its own closer counts. Other markers stay in the content, which the
        // Gemma parser relies on for its string delimiters.
        const std::size_t close = s.find(open_->close);
        if (close == std::string_view::npos) {
            const auto closer = open_->close;
            // A closer split between chunks stays in pending_ and out of blockText_, so the search
            // above finds it whole next time.
            const std::size_t hold = final ? 0 : heldTail(s, [closer](auto f) { f(closer); });
            blockText_.append(s.substr(0, s.size() - hold));
            pending_ = s.substr(s.size() - hold);
            break;
        }
        blockText_.append(s.substr(0, close));
        s.remove_prefix(close + open_->close.size());
        auto closed = closeBlock(open_->kind, blockText_);
        open_.reset();
        blockText_.clear();
        if (!closed.reasoning.empty())
            out.reasoning += closed.reasoning;
        for (auto& call : closed.calls)
            out.calls.push_back(std::move(call));
    }
    return out;
}

// Runs a complete text through a fresh filter and keeps only the visible part; reasoning and calls
// are discarded, including those of a block left open at the end.
std::string filterText(std::string_view text) {
    AiModelOutputFilter filter;
    auto out = filter.add(std::string(text));
    return out.text + filter.finish().text;
}

}  // namespace kestrova::ai
