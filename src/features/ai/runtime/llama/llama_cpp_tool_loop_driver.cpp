/*
 * Runs the model's side of the tool loop, one segment at a time, over a conversation kept in
 * messages_. The constructor seeds that list; each segment renders all of it into a prompt,
 * streams the parsed output and appends the assistant turn. Tool results, instructions and
 * continuations are appended between segments, and the next one reads them, so segments must not
 * overlap. When the request carries decisions, the first segment settles them through short
 * generations whose answers become the start of the thinking. Utility generations use messages of
 * their own and leave the conversation alone.
 */
#include "features/ai/runtime/llama/llama_cpp_tool_loop_driver.h"

#include "core/async/cancellation.h"
#include "core/async/stream_controller.h"
#include "core/async/stream_iterator.h"
#include "features/ai/harness/tools/ai_function_registry.h"
#include "features/ai/runtime/models/model_text.h"

namespace kestrova::ai {
namespace {

// Knows lower-case ASCII only, so callers lower the text first, as answerQuestion does.
bool wordChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

}  // namespace

llama::LlamaSampling conversationSampling(double temperature) {
    return {temperature, 40, 0.95, 0.0, 4294967295u};
}
// Temperature 0 for the greedy run that answers a decision question, in contrast to the sampled
// replies.
llama::LlamaSampling decisionSampling() {
    return {0.0, 1, 0.95, 0.0, 4294967295u};
}
llama::LlamaSampling utilitySampling() {
    return {0.1, 40, 0.95, 0.0, 4294967295u};
}

// Looks at the first word only and wants a character after it, because a later piece could still
// lengthen the word: "yes" gives false, "yes." true, "web-search" false and "web-search " true.
// Text without a word gives false.
bool holdsWholeWord(const std::string& text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!wordChar(text[i])) {
            continue;
        }
        std::size_t j = i + 1;
        while (j < text.size() && (wordChar(text[j]) || text[j] == '_' || text[j] == '-')) {
            ++j;
        }
        return j < text.size();
    }
    return false;
}

// Output and cancellation of one segment, shared by its stream callbacks and its coroutine.
struct LlamaCppToolLoopDriver::SegmentRun {
    StreamController<AiSegmentEvent> out;
    CancellationSource cancel;
};

LlamaCppToolLoopDriver::LlamaCppToolLoopDriver(std::shared_ptr<llama::LlamaEngine> engine,
                                               std::shared_ptr<const AiChatFormat> format,
                                               int outputLimit,
                                               const LocalAiGenerateRequest& request,
                                               std::shared_ptr<const AiFunctionSet> functionSet,
                                               double temperature)
    : engine_(std::move(engine)),
      format_(std::move(format)),
      outputLimit_(outputLimit),
      reasoning_(request.reasoning),
      decisions_(request.decisions),
      functionSet_(std::move(functionSet)),
      temperature_(temperature) {
    // A blank system instruction adds no message, rather than an empty one.
    if (const std::string system = trimmedText(request.systemInstruction); !system.empty()) {
        messages_.push_back({AiFormatRole::system, system, std::nullopt, {}});
    }
    for (const auto& message : request.history) {
        if (trimmedText(message.content).empty()) {
            continue;
        }
        // Any role other than "user" is taken as the assistant's.
        const auto role = message.role == "user" ? AiFormatRole::user : AiFormatRole::assistant;
        messages_.push_back({role, message.content, std::nullopt, {}});
    }
    messages_.push_back({AiFormatRole::user, request.prompt, std::nullopt, {}});
}

std::vector<AiFunctionDefinition> LlamaCppToolLoopDriver::tools() const {
    if (!functionSet_ || !functionSet_->registry) {
        return {};
    }
    return functionSet_->registry->definitions();
}

// Records the tokens actually read, not the prompt's full size: 1200 prompt tokens with 1000
// reused give 200. A generation that ended without a done event adds nothing.
void LlamaCppToolLoopDriver::recordRead(const std::optional<llama::LlamaDoneEvent>& done) {
    if (done) {
        promptReads_.push_back(done->promptTokens - done->reusedTokens);
    }
}

// Needs the driver to be owned by a shared_ptr, because the callback and the coroutine keep it
// alive through shared_from_this(). Nothing is generated until the stream is listened to.
Stream<AiSegmentEvent> LlamaCppToolLoopDriver::nextSegment() {
    auto run = std::make_shared<SegmentRun>();
    std::weak_ptr<SegmentRun> weak = run;
    run->out.setOnListen([self = shared_from_this(), run] {
        spawn(runSegment(self, run), "llama.cpp segment");
        run->out.setOnListen({});  // the segment owns the run from here
    });
    run->out.setOnCancel([weak] {
        if (auto r = weak.lock()) {
            r->cancel.cancel();
        }
    });
    return run->out.stream();
}

Task<std::string> LlamaCppToolLoopDriver::answerQuestion(
    std::shared_ptr<LlamaCppToolLoopDriver> self, std::shared_ptr<SegmentRun> run,
    std::string stored, AiDecisionQuestion question) {
    // The question is placed at the end of the thinking prefix, so the model answers by continuing
    // its own thought. That is why only the parser's reasoning is collected below, and why
    // thinking is on here even when the request has it off.
    const auto prompt = self->format_->renderPrompt(self->messages_, true, self->tools(),
                                                    stored + question.text + " ");
    auto parser = self->format_->createParser(true);
    auto events = self->engine_->generate(prompt, question.answerTokenLimit, decisionSampling(), 0);
    auto it = events.iterator();
    std::string collected;
    std::optional<llama::LlamaDoneEvent> done;
    bool stopping = false;
    while (co_await it.moveNext(run->cancel.token())) {
        if (const auto* text = std::get_if<llama::LlamaTextEvent>(&it.current())) {
            collected += parser->add(text->text).reasoning;
            // One whole word is the answer: stop the greedy run there.
            if (!stopping && holdsWholeWord(asciiLower(collected))) {
                // The loop keeps draining after the cancel so that a done event can still be
                // recorded; the flag prevents a second cancel while leftover pieces arrive.
                stopping = true;
                self->engine_->cancel();
            }
        } else {
            done = std::get<llama::LlamaDoneEvent>(it.current());
        }
    }
    // Takes what the parser still held back, which matters when the answer ends with no character
    // after it.
    collected += parser->close().reasoning;
    self->recordRead(done);
    co_return self->decisions_->record(question, collected);
}

Task<void> LlamaCppToolLoopDriver::runSegment(std::shared_ptr<LlamaCppToolLoopDriver> self,
                                              std::shared_ptr<SegmentRun> run) {
    auto& out = run->out;
    try {
        std::string prefix;
        std::string stored;
        bool answerNow = false;
        bool thinking = self->reasoning_;
        if (self->decisions_) {
            // Once the tools have ended, a fixed thought is shown and also used as the prefix, no
            // questions are asked, and further thinking is switched off.
            if (self->toolsEnded_) {
                out.add(AiSegmentThinkingEvent{kToolsEndedThinking});
                prefix = kToolsEndedThinking;
                answerNow = true;
            } else if (self->firstSegment_) {
                // Cleared before the first await, so the questions are not started again by a
                // later segment even if this one fails.
                self->firstSegment_ = false;
                stored = kSettleThinking;
                out.add(AiSegmentThinkingEvent{stored});
                while (auto question = self->decisions_->nextQuestion()) {
                    std::string line = co_await answerQuestion(self, run, stored, *question);
                    // Each recorded line joins the prefix, so a later question is asked with the
                    // earlier answers in view.
                    stored += line;
                    out.add(AiSegmentThinkingEvent{line});
                }
                prefix = stored;
            }
            // Read after the questions, so isQuick() can take the recorded answers into account.
            thinking = thinking && !self->decisions_->isQuick() && !answerNow;
        }
        const auto prompt =
            self->format_->renderPrompt(self->messages_, thinking, self->tools(), prefix);
        auto parser = self->format_->createParser(thinking);
        std::string reasoning;
        std::string content;
        std::vector<AiFunctionCall> calls;
        // Streams each parsed piece and also gathers it, since the complete turn is needed for
        // messages_ once the engine is done.
        auto handle = [&](const AiFilteredOutput& piece) {
            if (!piece.reasoning.empty()) {
                reasoning += piece.reasoning;
                out.add(AiSegmentThinkingEvent{piece.reasoning});
            }
            if (!piece.text.empty()) {
                content += piece.text;
                out.add(AiSegmentTextEvent{piece.text});
            }
            for (const auto& call : piece.calls) {
                calls.push_back(call);
                out.add(AiSegmentToolCallEvent{call});
            }
        };
        auto events = self->engine_->generate(prompt, self->outputLimit_,
                                              conversationSampling(self->temperature_), 0);
        auto it = events.iterator();
        std::optional<llama::LlamaDoneEvent> done;
        while (co_await it.moveNext(run->cancel.token())) {
            if (const auto* text = std::get_if<llama::LlamaTextEvent>(&it.current())) {
                handle(parser->add(text->text));
            } else {
                done = std::get<llama::LlamaDoneEvent>(it.current());
            }
        }
        // Must come before the calls are examined, as closing the parser can still yield output.
        handle(parser->close());
        self->recordRead(done);
        std::optional<std::string> kept;
        // Only a turn with tool calls keeps its thinking, settled decisions included, for the
        // prompts that follow; a plain answer is stored without it. The fixed tools-ended thought
        // is not part of stored and so is not kept.
        if (!calls.empty() && !trimmedText(stored + reasoning).empty()) {
            kept = stored + reasoning;
        }
        // Reached only when generation finished without an exception, so an abandoned or failed
        // segment leaves no half turn behind. It also puts the calls ahead of the results that
        // submitResult appends.
        self->messages_.push_back({AiFormatRole::assistant, content, kept, calls});
        AiSegmentCompletionEvent completion;
        // Hitting the token limit counts as truncation only without tool calls; with a call the
        // turn is reported as complete.
        completion.truncated =
            calls.empty() && done && done->reason == llama::LlamaStopReason::length;
        if (done) {
            completion.metrics = {done->promptTokens - done->reusedTokens, done->generatedTokens,
                                  done->readMs, done->generateMs};
        }
        out.add(completion);
    } catch (const OperationCancelled&) {
        // The runner abandoned the segment; the engine stream was cancelled with the iterator.
    } catch (...) {
        out.addError(std::current_exception());
    }
    out.close();
}

// Stops the engine but not the segment's own cancellation source, so if the engine's stream then
// ends normally, runSegment still stores the partial reply.
Task<void> LlamaCppToolLoopDriver::stopGeneration() {
    engine_->cancel();
    co_return;
}

Task<void> LlamaCppToolLoopDriver::submitResult(AiFunctionCall, std::optional<std::string>,
                                                Json result) {
    // Taken before the push, so it is the index the new message will have. The call and its id are
    // not used: results are told apart by the order they arrive in.
    toolMessageIndexes_.push_back(messages_.size());
    // Written compactly, with invalid UTF-8 replaced, because the default handler would throw on a
    // tool's malformed text.
    messages_.push_back({AiFormatRole::tool,
                         result.dump(-1, ' ', false, Json::error_handler_t::replace),
                         std::nullopt,
                         {}});
    co_return;
}

Task<void> LlamaCppToolLoopDriver::addInstruction(std::string text) {
    messages_.push_back({AiFormatRole::user, std::move(text), std::nullopt, {}});
    co_return;
}

// The cut-off assistant turn is already in messages_, so the model sees its partial reply followed
// by this text as a user turn.
Task<void> LlamaCppToolLoopDriver::continueReply(std::string text) {
    messages_.push_back({AiFormatRole::user, std::move(text), std::nullopt, {}});
    co_return;
}

// The ordinal counts tool results from 0, not messages: after system, user, assistant and two
// results, ordinal 1 is message 4. The message is overwritten rather than erased, which keeps the
// stored indexes valid; an ordinal out of range is ignored.
void LlamaCppToolLoopDriver::clearResultContent(int ordinal) {
    if (ordinal < 0 || static_cast<std::size_t>(ordinal) >= toolMessageIndexes_.size()) {
        return;
    }
    messages_[toolMessageIndexes_[static_cast<std::size_t>(ordinal)]] = {
        AiFormatRole::tool, kClearedResultText, std::nullopt, {}};
}

Task<AiUtilityGenerationResult> LlamaCppToolLoopDriver::generateUtility(
    AiUtilityGenerationRequest request) {
    // Keeps the driver alive while this member coroutine is suspended, as it goes on using engine_
    // afterwards.
    auto self = shared_from_this();
    const std::vector<AiFormatMessage> messages{
        {AiFormatRole::system, request.system, std::nullopt, {}},
        {AiFormatRole::user, request.prompt, std::nullopt, {}}};
    const auto prompt = format_->renderPrompt(messages, false);
    auto parser = format_->createParser(false);
    auto events = engine_->generate(prompt, request.maxOutputTokens, utilitySampling(), 1);
    auto it = events.iterator();
    AiUtilityGenerationResult result;
    // No cancellation token is passed here, and the tokens read go into the result's metrics, not
    // into promptReads_. Reasoning and calls in the output are dropped; without a done event the
    // metrics keep their defaults.
    while (co_await it.moveNext()) {
        if (const auto* text = std::get_if<llama::LlamaTextEvent>(&it.current())) {
            result.text += parser->add(text->text).text;
        } else {
            const auto& done = std::get<llama::LlamaDoneEvent>(it.current());
            result.metrics = {done.promptTokens - done.reusedTokens, done.generatedTokens,
                              done.readMs, done.generateMs};
        }
    }
    result.text += parser->close().text;
    co_return result;
}

}  // namespace kestrova::ai
