/*
 * Turns a plain detection function into a job that finishes in one step, so callers written for
 * stepwise detection can run it unchanged.
 */
#include "features/thought_editor/code/logic/language_detection_job.h"

namespace kestrova::thought_editor::code {

namespace {

class SingleStepJob final : public LanguageDetectionJob {
  public:
    SingleStepJob(std::function<std::optional<std::string>(const std::string&)> detect,
                  std::string text)
        : detect_(std::move(detect)), text_(std::move(text)) {}
    bool step() override {
        // An empty function gives no language, where calling it would throw.
        result_ = detect_ ? detect_(text_) : std::nullopt;
        return false;
    }
    std::optional<std::string> result() const override { return result_; }

  private:
    std::function<std::optional<std::string>(const std::string&)> detect_;
    std::string text_;
    std::optional<std::string> result_;
};

}  // namespace

DetectionJobFactory singleStepDetection(
    std::function<std::optional<std::string>(const std::string&)> detect) {
    return [detect = std::move(detect)](const std::string& text) {
        // Copies the function, since one factory can start many jobs and each keeps its own text.
        return std::make_unique<SingleStepJob>(detect, text);
    };
}

}  // namespace kestrova::thought_editor::code
