/*
 * Adapts the shared error reporter to the port that the root state talks to, passing most calls
 * straight through. Its one piece of logic narrows the reporter's general change callback to flips
 * of the consent flag. A null reporter gives a null port, so users of the port check for it.
 */
#include "app/root/error_reporter_port.h"

namespace kestrova::app {
namespace {

class ReporterAdapter final : public RootErrorReporter {
  public:
    explicit ReporterAdapter(std::shared_ptr<error_report::ErrorReporter> reporter)
        : reporter_(std::move(reporter)) {}
    ~ReporterAdapter() override {
        reporter_->setOnChange({});
        reporter_->setAccountSource({});
    }

    void setAccountSource(AccountSource source) override {
        reporter_->setAccountSource(std::move(source));
    }
    void setConsentListener(std::function<void()> listener) override {
        if (!listener) {
            reporter_->setOnChange({});
            return;
        }
        // The reporter stores this callback, so a strong pointer to itself would keep it alive for
        // good.
        std::weak_ptr<error_report::ErrorReporter> weak = reporter_;
        reporter_->setOnChange(
            [weak, listener = std::move(listener), last = reporter_->consentNeeded()]() mutable {
                const auto reporter = weak.lock();
                if (!reporter || reporter->consentNeeded() == last) {
                    return;
                }
                // Updated before the call, so a change set off by the listener is compared with
                // the new value.
                last = reporter->consentNeeded();
                listener();
            });
    }
    void onAppResumed() override { reporter_->onAppResumed(); }

  private:
    std::shared_ptr<error_report::ErrorReporter> reporter_;
};

}  // namespace

std::unique_ptr<RootErrorReporter> rootErrorReporter(
    std::shared_ptr<error_report::ErrorReporter> reporter) {
    if (!reporter) {
        return nullptr;
    }
    return std::make_unique<ReporterAdapter>(std::move(reporter));
}

}  // namespace kestrova::app
