#include "features/thought_editor/code/logic/code_block_language_state.h"

#include <glib.h>

namespace kestrova::thought_editor::code {

// An idle-priority source on the main context that calls `step` until it answers false;
// destroying it removes the source.
class CodeBlockLanguageState::IdleSteps {
  public:
    explicit IdleSteps(std::function<bool()> step) : step_(std::move(step)) {
        source_ = g_idle_source_new();
        g_source_set_priority(source_, G_PRIORITY_DEFAULT_IDLE);
        g_source_set_callback(source_, &IdleSteps::run, this, nullptr);
        g_source_attach(source_, g_main_context_default());
    }
    ~IdleSteps() {
        g_source_destroy(source_);
        g_source_unref(source_);
    }
    IdleSteps(const IdleSteps&) = delete;
    IdleSteps& operator=(const IdleSteps&) = delete;

  private:
    static gboolean run(gpointer self) {
        return static_cast<IdleSteps*>(self)->step_() ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
    }
    std::function<bool()> step_;
    GSource* source_ = nullptr;
};

CodeBlockLanguageState::CodeBlockLanguageState(DetectionJobFactory detection,
                                               std::chrono::milliseconds delay)
    : detection_(std::move(detection)), delay_(delay) {}

CodeBlockLanguageState::~CodeBlockLanguageState() = default;

std::optional<std::string> CodeBlockLanguageState::effectiveLanguage(
    const std::optional<std::string>& stored, const std::string& text) {
    if (stored)
        return stored;
    schedule(text);
    return detected_;
}

void CodeBlockLanguageState::schedule(const std::string& text) {
    if (lastDetectedText_ == text)
        return;
    // A rebuild with the text already waiting keeps its pause: only a change restarts it.
    if (detectionPending() && pendingText_ == text)
        return;
    timer_.cancel();
    steps_.reset();
    job_.reset();
    pendingText_ = text;
    // The timer dies with this object, so `this` is alive whenever it fires.
    timer_ = Timer::oneShot(delay_, [this] { startJob(); });
}

void CodeBlockLanguageState::startJob() {
    job_ = detection_ ? detection_(*pendingText_) : nullptr;
    if (!job_) {
        finishJob();
        return;
    }
    // Steps run when nothing else waits. The result is reported from a timer, not from the
    // idle callback, since a listener may rebuild or drop this state (and its source).
    steps_ = std::make_unique<IdleSteps>([this] {
        if (job_ && job_->step())
            return true;
        timer_ = Timer::oneShot(std::chrono::milliseconds(0), [this] { finishJob(); });
        return false;
    });
}

void CodeBlockLanguageState::finishJob() {
    std::optional<std::string> result = job_ ? job_->result() : std::nullopt;
    job_.reset();
    steps_.reset();
    lastDetectedText_ = std::move(pendingText_);
    pendingText_.reset();
    if (result != detected_) {
        detected_ = std::move(result);
        if (onDetectedChanged_)
            onDetectedChanged_();
    }
}

void CodeBlockLanguageState::restartDetection() {
    lastDetectedText_.reset();
}

}  // namespace kestrova::thought_editor::code
