// Lets one on-device generation run at a time: later requests wait in arrival order, tell the
// user they wait, and start when the running one has left. Replies take a session, whose stop
// reaches only the generations started through it.
#pragma once

#include <deque>
#include <memory>
#include <set>

#include "features/ai/runtime/services/local_ai_service.h"

namespace kestrova::ai {

inline constexpr const char* kWaitingForOnDeviceText =
    "Waiting for another on-device chat to finish…";
inline constexpr const char* kStartingOnDeviceText = "Starting on-device AI…";

struct ScheduledGeneration;
class ScheduledLocalAiSession;

class ScheduledLocalAiService : public LocalAiService {
  public:
    explicit ScheduledLocalAiService(std::shared_ptr<LocalAiService> inner)
        : inner_(std::move(inner)) {}

    Stream<LocalAiStreamEvent> generate(LocalAiGenerateRequest request) override;
    bool supportsDurableRecovery() const override { return false; }
    // Replies are stopped through their sessions; the scheduler as a whole has nothing to stop.
    Task<void> stop() override;
    std::shared_ptr<LocalAiService> openSession() override;

    const std::shared_ptr<LocalAiService>& inner() const { return inner_; }
    bool isActive(const ScheduledGeneration& generation) const;

    // Returns whether the generation has to wait behind another.
    bool enqueue(const std::shared_ptr<ScheduledGeneration>& generation);
    void release(const std::shared_ptr<ScheduledGeneration>& generation);
    void withdraw(const std::shared_ptr<ScheduledGeneration>& generation);
    void forgetSession(const std::shared_ptr<ScheduledLocalAiSession>& session);

  private:
    void grant();

    std::shared_ptr<LocalAiService> inner_;
    std::deque<std::shared_ptr<ScheduledGeneration>> queue_;
    std::set<std::shared_ptr<ScheduledLocalAiSession>> sessions_;
    std::shared_ptr<ScheduledGeneration> active_;
};

class ScheduledLocalAiSession : public LocalAiService {
  public:
    ScheduledLocalAiSession(std::shared_ptr<ScheduledLocalAiService> scheduler,
                            bool ownedByScheduler)
        : scheduler_(std::move(scheduler)), ownedByScheduler_(ownedByScheduler) {}

    Stream<LocalAiStreamEvent> generate(LocalAiGenerateRequest request) override;
    bool supportsDurableRecovery() const override { return false; }
    // Completes when every generation of this session has left the scheduler.
    Task<void> stop() override;
    std::shared_ptr<LocalAiService> openSession() override { return shared_from_this(); }

  private:
    static Task<void> run(std::shared_ptr<ScheduledLocalAiSession> self,
                          std::shared_ptr<ScheduledGeneration> generation,
                          LocalAiGenerateRequest request);
    static Task<void> stopGeneration(std::shared_ptr<ScheduledLocalAiSession> self,
                                     std::shared_ptr<ScheduledGeneration> generation);

    std::shared_ptr<ScheduledLocalAiService> scheduler_;
    std::set<std::shared_ptr<ScheduledGeneration>> generations_;
    bool stopped_ = false;
    bool ownedByScheduler_ = false;
};

}  // namespace kestrova::ai
