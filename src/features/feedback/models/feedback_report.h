// A feedback mail built from the form at the moment it is needed: subject, body, the preview
// text the screen shows and copies, and the mailto: link that hands it to the mail app.
#pragma once

#include <optional>
#include <string>

#include "core/error_log/error_log_excerpt.h"
#include "features/feedback/models/app_build_version.h"

namespace kestrova::feedback {

// Where feedback goes; a setting of the build.
inline constexpr const char* kSupportEmail = "support@kestrova.app";

enum class FeedbackKind { Problem, Idea };
enum class ProblemFrequency { EveryTime, Sometimes, Once };
const char* frequencyLabel(ProblemFrequency frequency);

struct FeedbackReport {
    FeedbackKind kind = FeedbackKind::Problem;
    std::string whatHappened;
    std::string expected;
    std::string steps;
    std::optional<ProblemFrequency> frequency;
    std::string idea;
    std::optional<FeedbackDeviceDetails> deviceDetails;
    std::optional<error_log::ErrorLogAttachment> errorLog;

    std::string subject() const;
    std::string body() const;  // may be empty
    std::string previewText() const;
    std::string mailtoUri() const;
};

}  // namespace kestrova::feedback
