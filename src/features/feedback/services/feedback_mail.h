// Hands a mailto: link to the desktop's mail application. An interface, so the screen can be
// tested (and another launcher put in place) without a desktop.
#pragma once

#include <functional>
#include <string>

namespace kestrova::feedback {

class FeedbackMailLauncher {
  public:
    virtual ~FeedbackMailLauncher() = default;
    // Answers on the main loop whether an application took the link; any failure is false.
    virtual void openMailDraft(const std::string& uri, std::function<void(bool)> done) = 0;
};

// The desktop's default handler for the link, through GIO.
class DesktopFeedbackMail final : public FeedbackMailLauncher {
  public:
    void openMailDraft(const std::string& uri, std::function<void(bool)> done) override;
};

}  // namespace kestrova::feedback
