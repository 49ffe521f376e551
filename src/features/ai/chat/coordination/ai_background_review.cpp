/*
 * Runs the follow-up work of finished chat turns, naming a new chat and reviewing a conversation,
 * one job at a time and out of the way of running turns. recordFinishedTurn and handOff queue
 * jobs, startNextJob picks the first that competes with no active turn, and runJob carries it out
 * and then looks for the next. beginChatTurn cancels a competing job and queues it again within
 * the retry limit; endChatTurn lets waiting work proceed. Each job has a JobControl whose
 * cancelled flag is checked before its result is saved.
 */
#include "features/ai/chat/coordination/ai_background_review.h"

#include <algorithm>

#include "core/log/debug_log.h"
#include "core/text/regex.h"
#include "core/text/utf.h"
#include "core/text/whitespace.h"
#include "db/app_database.h"
#include "db/tables/ai_chat_edits.h"
#include "db/tables/ai_chat_messages.h"
#include "db/tables/ai_chats.h"
#include "features/ai/chat/coordination/ai_bounded_wait.h"
#include "features/ai/chat/models/ai_message_reasoning.h"
#include "features/ai/chat/providers/ai_chat_run_holders.h"

namespace kestrova::ai {
namespace {

// Counted in UTF-16 units, not bytes. The "…" of a shortened title comes on top of it.
constexpr std::size_t kTitleLimit = 60;

// Undoes the joining of note lines: "A · B" gives "A" and "B". Text without the separator comes
// back as a single entry, and empty text as one empty entry.
std::vector<std::string> splitDots(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    const std::string sep = " · ";
    for (;;) {
        const std::size_t at = text.find(sep, start);
        out.push_back(text.substr(start, at == std::string::npos ? at : at - start));
        if (at == std::string::npos) {
            return out;
        }
        start = at + sep.size();
    }
}

// Keeps the first occurrence and its place, so merged lists stay in the order they were first
// seen.
void addDistinct(std::vector<std::string>& into, const std::string& line) {
    if (std::find(into.begin(), into.end(), line) == into.end()) {
        into.push_back(line);
    }
}

}  // namespace

// A turn in the job's own conversation competes whatever the model. Otherwise an on-device turn
// competes with every on-device job, even for another model, a cloud turn only with a cloud job
// for the same model, and a cloud and an on-device one never do.
bool reviewTurnCompetes(const std::string& turnConversation, const std::string& turnModel,
                        bool turnIsCloud, const AiReviewContext& job) {
    if (turnConversation == job.conversationId) {
        return true;
    }
    if (turnIsCloud != job.isCloud) {
        return false;
    }
    return !turnIsCloud || turnModel == job.modelId;
}

// Reduces a model's answer to a plain one-line title, or none when nothing is left. For example
// **Title: "Trip to Oslo."** loses the asterisks, then the label, the quotes and the full stop,
// and becomes Trip to Oslo.
std::optional<std::string> cleanChatTitle(const std::optional<std::string>& answer) {
    if (!answer) {
        return std::nullopt;
    }
    static const text::Regex think(R"(<think>[\s\S]*?</think>)", {.caseInsensitive = true});
    static const text::Regex edges(R"(^[#*_\s]+|[*_\s]+$)");
    static const text::Regex label(R"(^(chat )?title\s*[*_]*:[*_]*\s*)", {.caseInsensitive = true});
    static const text::Regex quotes(R"(^["'“”‘’«»`]+|["'“”‘’«»`]+$)");
    static const text::Regex stop(R"([.。!！:;,]+$)");
    static const text::Regex spaces(R"(\s+)");
    // Thinking blocks go first because they can span several lines, and the loop below takes the
    // first line that is not blank.
    const std::string cleaned = think.replaceAll(*answer, "");
    std::string line;
    std::size_t start = 0;
    const std::string_view body = text::trim(cleaned);
    while (start <= body.size()) {
        const std::size_t end = body.find('\n', start);
        const std::string_view candidate = text::trim(body.substr(
            start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (!candidate.empty()) {
            line = std::string(candidate);
            break;
        }
        if (end == std::string_view::npos) {
            break;
        }
        start = end + 1;
    }
    line = edges.replaceAll(line, "");
    line = label.replaceFirst(line, "");
    // A second pass is needed for marks that stood behind the label: "Title: **Oslo**" is "**Oslo"
    // once the first pass and the label removal are done.
    line = edges.replaceAll(line, "");
    line = quotes.replaceAll(line, "");
    line = stop.replaceFirst(line, "");
    line = std::string(text::trim(spaces.replaceAll(line, " ")));
    if (line.empty()) {
        return std::nullopt;
    }
    if (text::utf16Length(line) <= kTitleLimit) {
        return line;
    }
    // Cuts to 60 units and then back to the last space, but only if that space lies past unit 20.
    // A space at 52 ends the title there; if the last one is at 12, the word is cut at 60 instead
    // of losing most of the title.
    std::string cut = text::utf16Substring(line, 0, kTitleLimit);
    const std::size_t space = cut.rfind(' ');
    if (space != std::string::npos && text::utf8ToUtf16Offset(cut, space) > 20) {
        cut.resize(space);
    }
    return std::string(text::trimRight(cut)) + "…";
}

// Adds a review's lines to those already recorded, without repeats: "A · B" merged with "B · C"
// gives "A · B · C". The details are merged the same way, recorded ones first.
std::pair<std::string, std::vector<std::string>> mergeReviewNote(
    const std::optional<std::string>& recorded, const std::vector<std::string>& recordedDetails,
    const std::string& note, const std::vector<std::string>& details) {
    std::vector<std::string> lines;
    // Blank recorded text is skipped because splitDots would return it as one empty line.
    const std::string previous = recorded ? std::string(text::trim(*recorded)) : std::string();
    if (!previous.empty()) {
        for (const auto& line : splitDots(previous)) {
            addDistinct(lines, line);
        }
    }
    for (const auto& line : splitDots(note)) {
        addDistinct(lines, line);
    }
    std::string joined;
    for (const auto& line : lines) {
        joined += (joined.empty() ? "" : " · ") + line;
    }
    std::vector<std::string> allDetails;
    for (const auto* list : {&recordedDetails, &details}) {
        for (const auto& d : *list) {
            addDistinct(allDetails, d);
        }
    }
    return {joined, allDetails};
}

AiBackgroundReviewNotifier::~AiBackgroundReviewNotifier() = default;

// The returned number is the listener's key in the map, and numbers are not reused.
int AiBackgroundReviewNotifier::addListener(std::function<void()> listener) {
    listeners_[nextListener_] = std::move(listener);
    return nextListener_++;
}

void AiBackgroundReviewNotifier::log(const std::string& message) const {
    if (ports_.logDiagnostic) {
        ports_.logDiagnostic(message);
    }
}

// Listeners hear only of real changes. The loop runs over a copy because a listener may add
// another or dispose the notifier, which would alter the map under the loop.
void AiBackgroundReviewNotifier::publish(AiBackgroundReviewState next) {
    if (next == state_) {
        return;
    }
    state_ = std::move(next);
    const auto copy = listeners_;
    for (const auto& [id, listener] : copy) {
        listener();
    }
}

// Only queues work; a job starts at the next startNextJob, such as the one in endChatTurn.
void AiBackgroundReviewNotifier::recordFinishedTurn(AiReviewContext context) {
    if (disposed_) {
        return;
    }
    // Removing and appending again moves the conversation to the back, so when the limit is passed
    // the front entry is the one whose last finished turn is oldest.
    std::erase_if(contexts_, [&](const AiReviewContext& c) {
        return c.conversationId == context.conversationId;
    });
    contexts_.push_back(context);
    if (contexts_.size() > kContextLimit) {
        contexts_.erase(contexts_.begin());
    }
    lastConversationId_ = context.conversationId;
    if (context.firstExchange) {
        // The title job goes ahead of waiting reviews.
        queue_.insert(queue_.begin(), AiReviewJob{.context = context, .isTitle = true});
    }
    if (context.reviewAllowed) {
        // A turn whose review is not allowed never reaches the tracker here.
        const AiReviewPlan plan = tracker_->recordTurn(context.conversationId, context.trace);
        if (plan.memory || plan.skills) {
            enqueue(context, plan);
        }
    }
}

// Keeps at most one waiting review per conversation. A second plan is folded into the first, which
// keeps its queue place and its attempt count but takes the newer context, so the note goes to the
// later message. Title jobs are not merged.
void AiBackgroundReviewNotifier::enqueue(const AiReviewContext& context, const AiReviewPlan& plan) {
    const auto it = std::find_if(queue_.begin(), queue_.end(), [&](const AiReviewJob& job) {
        return !job.isTitle && job.context.conversationId == context.conversationId;
    });
    if (it == queue_.end()) {
        queue_.push_back(AiReviewJob{.context = context, .plan = plan});
        return;
    }
    AiReviewPlan merged{.memory = it->plan.memory || plan.memory,
                        .skills = it->plan.skills || plan.skills,
                        .trace = std::nullopt};
    // The trace is kept only for a skills review. Calls of the waiting plan come before those of
    // the new one, so they stay in turn order.
    if (merged.skills) {
        AiTurnTrace trace;
        const std::optional<AiTurnTrace>* sources[] = {&it->plan.trace, &plan.trace};
        for (const std::optional<AiTurnTrace>* source : sources) {
            if (*source) {
                trace.calls.insert(trace.calls.end(), (*source)->calls.begin(),
                                   (*source)->calls.end());
            }
        }
        merged.trace = std::move(trace);
    }
    *it = AiReviewJob{.context = context, .plan = std::move(merged), .attempts = it->attempts};
}

// Queues what the tracker has planned for the conversation without recording a new turn. While a
// turn runs there the request is put aside, and endChatTurn repeats it once no turn of that
// conversation is left. It needs a stored context, so a conversation pushed out by the limit is
// passed over.
void AiBackgroundReviewNotifier::handOff(const std::optional<std::string>& conversationId) {
    if (disposed_ || !conversationId) {
        return;
    }
    const std::string id(text::trim(*conversationId));
    if (id.empty()) {
        return;
    }
    const bool turnRuns = std::any_of(activeTurns_.begin(), activeTurns_.end(),
                                      [&](const auto& t) { return t.second.conversationId == id; });
    if (turnRuns) {
        deferredHandOffs_.insert(id);
        return;
    }
    const auto context =
        std::find_if(contexts_.begin(), contexts_.end(),
                     [&](const AiReviewContext& c) { return c.conversationId == id; });
    if (context == contexts_.end() || !context->reviewAllowed) {
        return;
    }
    const AiReviewPlan plan = tracker_->planFor(id);
    if (plan.memory || plan.skills) {
        enqueue(*context, plan);
        startNextJob();
    }
}

// Registers the turn before anything else, so startNextJob cannot pick a competing job while this
// waits. The returned task ends once the turn may go ahead.
Task<void> AiBackgroundReviewNotifier::beginChatTurn(bool isCloud, std::string conversationId,
                                                     std::string modelId, std::string turnId) {
    // Keeps the notifier alive across the waits below.
    auto self = shared_from_this();
    // A turn id seen before only has its entry updated; a new turn also drops the conversation's
    // deferred hand-off.
    const bool known = activeTurns_.contains(turnId);
    activeTurns_[turnId] = ActiveTurn{conversationId, modelId, isCloud};
    if (!known) {
        deferredHandOffs_.erase(conversationId);
    }
    if (!activeJob_ || !reviewTurnCompetes(conversationId, modelId, isCloud, activeJob_->context)) {
        co_return;
    }
    // Both are read before the first wait, because runJob clears activeJob_ and activeControl_
    // when the job ends, which can happen during it.
    const bool onDevice = !activeJob_->context.isCloud;
    const std::shared_ptr<JobControl> control = activeControl_;
    if (control && !control->cancelled) {
        // Set before the stop, so a job that still returns a result finds the flag and saves
        // nothing.
        control->cancelled = true;
        // The retry goes to the front of the queue with one more attempt counted. Once the limit
        // is reached the job is dropped, so constant chatting cannot restart it forever.
        if (activeJob_->attempts < kRetryLimit) {
            AiReviewJob retry = *activeJob_;
            ++retry.attempts;
            queue_.insert(queue_.begin(), std::move(retry));
        }
        if (control->stop) {
            try {
                Task<void> stopping = control->stop();
                // An on-device stop is waited for before the turn goes on; a cloud stop runs by
                // itself and does not hold up the turn.
                if (onDevice) {
                    co_await std::move(stopping);
                } else {
                    spawn(std::move(stopping), "background review stop");
                }
            } catch (...) {
                // A stop that fails leaves the job to end by itself.
            }
        }
    }
    // Gives the on-device run up to 2 seconds to end, then lets the turn go on regardless. A run
    // that ended during the stop may already have cleared activeRun_.
    if (onDevice && activeRun_) {
        Task<bool> bounded = waitAtMost(activeRun_->future(), std::chrono::milliseconds(2000));
        co_await std::move(bounded);
    }
}

// The turn is removed first, or handOff would see it as running and defer again. The loop uses a
// copy because its body changes the set. startNextJob comes last so it sees the reviews just
// queued.
void AiBackgroundReviewNotifier::endChatTurn(const std::string& turnId) {
    activeTurns_.erase(turnId);
    const std::set<std::string> deferred = deferredHandOffs_;
    for (const auto& id : deferred) {
        const bool turnRuns =
            std::any_of(activeTurns_.begin(), activeTurns_.end(),
                        [&](const auto& t) { return t.second.conversationId == id; });
        if (!turnRuns) {
            deferredHandOffs_.erase(id);
            handOff(id);
        }
    }
    startNextJob();
}

void AiBackgroundReviewNotifier::forgetConversation(const std::string& conversationId) {
    std::erase_if(queue_, [&](const AiReviewJob& job) {
        return job.context.conversationId == conversationId;
    });
    std::erase_if(contexts_,
                  [&](const AiReviewContext& c) { return c.conversationId == conversationId; });
    deferredHandOffs_.erase(conversationId);
    tracker_->forget(conversationId);
}

// Drops sensitive work at each stage: waiting jobs, contexts a later handOff could use, and the
// running job. Unlike in beginChatTurn, the cancelled job is not queued again.
void AiBackgroundReviewNotifier::sensitiveNotesHidden() {
    std::erase_if(queue_, [](const AiReviewJob& job) { return job.context.sensitive; });
    std::erase_if(contexts_, [](const AiReviewContext& c) { return c.sensitive; });
    if (activeJob_ && activeJob_->context.sensitive && activeControl_ &&
        !activeControl_->cancelled) {
        activeControl_->cancelled = true;
        if (activeControl_->stop) {
            try {
                spawn(activeControl_->stop(), "background review stop");
            } catch (...) {
                // Ignored: the job ends without saving.
            }
        }
    }
}

// The flag is set first, so the run that is ending cannot start another job. It also keeps a job
// without a stop function from saving, since review and name check it along with cancelled.
void AiBackgroundReviewNotifier::dispose() {
    disposed_ = true;
    queue_.clear();
    if (activeControl_ && activeControl_->stop) {
        activeControl_->cancelled = true;
        try {
            spawn(activeControl_->stop(), "background review stop");
        } catch (...) {
            // Ignored at disposal.
        }
    }
    listeners_.clear();
}

bool AiBackgroundReviewNotifier::competesWithAnyTurn(const AiReviewContext& context) const {
    return std::any_of(activeTurns_.begin(), activeTurns_.end(), [&](const auto& t) {
        return reviewTurnCompetes(t.second.conversationId, t.second.modelId, t.second.isCloud,
                                  context);
    });
}

// Does nothing while a job is active, so calling it after any change is harmless. A competing job
// at the front is passed over, not waited for, and keeps its place.
void AiBackgroundReviewNotifier::startNextJob() {
    if (disposed_) {
        return;
    }
    if (ports_.sensitiveHidden && ports_.sensitiveHidden()) {
        std::erase_if(queue_, [](const AiReviewJob& job) { return job.context.sensitive; });
    }
    if (activeJob_ || queue_.empty()) {
        return;
    }
    const auto next = std::find_if(queue_.begin(), queue_.end(), [&](const AiReviewJob& job) {
        return !competesWithAnyTurn(job.context);
    });
    if (next == queue_.end()) {
        return;
    }
    // Copied before the erase, which invalidates the iterator.
    AiReviewJob job = *next;
    queue_.erase(next);
    // The job, its control and its completer are in place before the spawn, because runJob
    // compares its control with activeControl_ to tell whether the slot is still its own.
    activeJob_ = job;
    activeControl_ = std::make_shared<JobControl>();
    activeRun_.emplace();
    spawn(runJob(shared_from_this(), std::move(job), activeControl_, *activeRun_),
          "background review");
}

// Waits for the run active at the call, not for the rest of the queue. The completer is copied
// because runJob clears activeRun_ before completing it.
Task<void> AiBackgroundReviewNotifier::idle() {
    if (activeRun_) {
        Completer<> run = *activeRun_;
        co_await run.future();
    }
}

// Wraps either kind of job with the busy mark, the logging and the clean-up, which happens on
// success, failure and cancellation alike.
Task<void> AiBackgroundReviewNotifier::runJob(std::shared_ptr<AiBackgroundReviewNotifier> self,
                                              AiReviewJob job, std::shared_ptr<JobControl> control,
                                              Completer<> done) {
    const bool isTitle = job.isTitle;
    // The key and the flags are taken before the job is moved away, so the same key is removed at
    // the end, for example "title:c1" or "review:c1:42".
    const std::string busyKey = (isTitle ? "title:" : "review:") + job.context.conversationId +
                                (isTitle ? "" : ":" + std::to_string(job.context.messageId));
    const bool onDevice = !job.context.isCloud;
    if (onDevice && self->ports_.busy) {
        self->ports_.busy->add(busyKey);
    }
    const bool cloud = job.context.isCloud;
    try {
        Task<void> work =
            isTitle ? self->name(std::move(job), control) : self->review(std::move(job), control);
        co_await std::move(work);
    } catch (...) {
        // An error after a cancel is expected from the stop and is not logged.
        if (!control->cancelled) {
            self->log(
                std::string(isTitle ? "AI chat title failed: " : "AI background review failed: ") +
                describeError(std::current_exception()));
        }
    }
    // The slot is freed before done completes, so whoever waits on it finds no active job.
    if (self->activeControl_ == control) {
        self->activeJob_.reset();
        self->activeControl_.reset();
        self->activeRun_.reset();
    }
    if (onDevice && self->ports_.busy) {
        self->ports_.busy->remove(busyKey);
    }
    // Only reviews publish a running state, so only they reset it.
    if (!isTitle) {
        self->publish({});
        if (cloud && self->ports_.markCloudCreditsStale) {
            self->ports_.markCloudCreditsStale();
        }
    }
    done.complete();
    self->startNextJob();
}

// Shows the review as running, then saves its changes as one note. A cancelled run or one without
// changes leaves the message as it was.
Task<void> AiBackgroundReviewNotifier::review(AiReviewJob job,
                                              std::shared_ptr<JobControl> control) {
    publish({.running = true,
             .conversationId = job.context.conversationId,
             .messageId = job.context.messageId,
             .memory = job.plan.memory,
             .skills = job.plan.skills});
    if (!ports_.runReview) {
        co_return;
    }
    // Read before the job is moved into the call.
    const std::int64_t messageId = job.context.messageId;
    Task<AiReviewOutcome> running = ports_.runReview(std::move(job), control);
    const AiReviewOutcome outcome = co_await std::move(running);
    if (control->cancelled || disposed_ || outcome.changes.empty()) {
        co_return;
    }
    std::string note;
    for (const auto& line : outcome.changes) {
        note += (note.empty() ? "" : " · ") + line;
    }
    Task<void> save = saveReviewNote(messageId, std::move(note), outcome.details);
    co_await std::move(save);
}

// Replaces a chat's title only while it is still the prompt that opened it, so a title set in the
// meantime stays. This is tested before the model is asked, to spare a needless request, and the
// prompt is handed over again as the expected title when writing, since the answer takes time.
Task<void> AiBackgroundReviewNotifier::name(AiReviewJob job, std::shared_ptr<JobControl> control) {
    const std::string prompt(text::trim(job.context.prompt));
    if (!ports_.database || !ports_.nameChat || prompt.empty()) {
        co_return;
    }
    std::shared_ptr<db::AppDatabase> database = ports_.database;
    const std::string conversationId = job.context.conversationId;
    Task<std::optional<db::AiChat>> read = db::getAiChatByConversationId(*database, conversationId);
    const std::optional<db::AiChat> chat = co_await std::move(read);
    if (!chat || chat->deleted || std::string(text::trim(chat->title.value_or(""))) != prompt) {
        co_return;
    }
    Task<std::string> asking = ports_.nameChat(std::move(job.context), control);
    const std::optional<std::string> title = cleanChatTitle(co_await std::move(asking));
    if (control->cancelled || !title || disposed_) {
        co_return;
    }
    Task<bool> set = db::replaceAiChatTitleIfUnchanged(*database, conversationId, prompt, *title);
    const bool changed = co_await std::move(set);
    if (changed && !disposed_ && ports_.cloudSyncAllowed && ports_.cloudSyncAllowed() &&
        ports_.markTableChanged) {
        Task<void> mark = ports_.markTableChanged("ai_chats");
        co_await std::move(mark);
    }
}

// Adds the note to a finished message and writes its content, status and token figures back as
// they were read. A deleted or incomplete message is left alone.
Task<void> AiBackgroundReviewNotifier::saveReviewNote(std::int64_t messageId, std::string note,
                                                      std::vector<std::string> details) {
    std::shared_ptr<db::AppDatabase> database = ports_.database;
    if (!database) {
        co_return;
    }
    Task<std::optional<db::AiChatMessage>> read = db::getAiChatMessageById(*database, messageId);
    const std::optional<db::AiChatMessage> row = co_await std::move(read);
    if (!row || row->deleted || row->status != "complete") {
        co_return;
    }
    // Reasoning that is absent or cannot be parsed counts as an empty record, so the note is still
    // saved.
    const AiMessageReasoning record =
        AiMessageReasoning::tryParse(row->reasoningJson).value_or(AiMessageReasoning{});
    auto [review, allDetails] = mergeReviewNote(record.review, record.reviewDetails, note, details);
    db::AiChatMessageUpdate update{
        .messageId = messageId,
        .content = row->content,
        .status = row->status,
        .reasoningJson = record.withReview(std::move(review), std::move(allDetails)).toJson(),
        .readTokenCount = row->readTokenCount,
        .readDurationMs = row->readDurationMs,
        .generatedTokenCount = row->generatedTokenCount,
        .generationDurationMs = row->generationDurationMs};
    Task<void> write = db::updateAiChatMessage(*database, std::move(update));
    co_await std::move(write);
    // The note is already stored at this point, so a failed sync mark is only logged and does not
    // make the review count as failed.
    if (!disposed_ && ports_.cloudSyncAllowed && ports_.cloudSyncAllowed() &&
        ports_.markTableChanged) {
        try {
            Task<void> mark = ports_.markTableChanged("ai_chat_messages");
            co_await std::move(mark);
        } catch (...) {
            log("AI review notice sync trigger failed: " + describeError(std::current_exception()));
        }
    }
}

}  // namespace kestrova::ai
