// Language detection in steps: one grammar per step, so that detecting a block's language (20
// grammars over up to 1,500 characters) never holds the main loop for a whole frame.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace kestrova::thought_editor::code {

class LanguageDetectionJob {
  public:
    virtual ~LanguageDetectionJob() = default;
    // Does one step; false once the result is known.
    virtual bool step() = 0;
    virtual std::optional<std::string> result() const = 0;
};

using DetectionJobFactory =
    std::function<std::unique_ptr<LanguageDetectionJob>(const std::string& text)>;

}  // namespace kestrova::thought_editor::code
