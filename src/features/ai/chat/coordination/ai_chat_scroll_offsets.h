// Where the user left each conversation's message list, for this run of the app only: a
// conversation without an entry follows its newest message. `AiChatScrollMemory` keeps one list
// at its remembered place over a scroll position the view provides.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace kestrova::ai {

class AiChatScrollOffsets {
  public:
    using Offsets = std::map<std::string, double>;
    const Offsets& offsets() const { return offsets_; }
    std::optional<double> offsetOf(const std::optional<std::string>& id) const;
    void remember(const std::optional<std::string>& id, double offset);
    void forget(const std::optional<std::string>& id);

  private:
    Offsets offsets_;
};

// What the memory needs of the list's scroller (a GTK adjustment in the app).
class AiChatScrollPosition {
  public:
    virtual ~AiChatScrollPosition() = default;
    // False before the list has a size.
    virtual bool hasExtents() const = 0;
    virtual double offset() const = 0;
    virtual double maxExtent() const = 0;
    virtual void jumpTo(double offset) = 0;
    // The user is dragging or a kinetic scroll runs.
    virtual bool userScrolling() const = 0;
};

class AiChatScrollMemory {
  public:
    static constexpr int kRestoreFrames = 20;
    static constexpr double kAtEndSlack = 24;
    using FrameScheduler = std::function<void(std::function<void()>)>;

    AiChatScrollMemory(std::shared_ptr<AiChatScrollOffsets> offsets, AiChatScrollPosition& position,
                       FrameScheduler afterFrame, std::optional<std::string> conversationId);
    ~AiChatScrollMemory();
    AiChatScrollMemory(const AiChatScrollMemory&) = delete;
    AiChatScrollMemory& operator=(const AiChatScrollMemory&) = delete;

    // The offset the list starts at.
    double initialOffset() const { return target_; }
    void setConversation(std::optional<std::string> conversationId);
    // The view reports: any offset change, a user scroll with a direction, a content change.
    void offsetChanged();
    void userScrollStarted();
    void metricsChanged();

    bool restoring() const { return restoring_; }
    bool followsEnd() const { return followEnd_; }

  private:
    void startRestore();
    void restoreStep(int attempts);
    void scheduleFollow();
    void followStep();
    void scheduleStore();
    void store(const std::optional<std::string>& id);
    void jump(double offset);

    std::shared_ptr<AiChatScrollOffsets> offsets_;
    AiChatScrollPosition& position_;
    FrameScheduler afterFrame_;
    std::optional<std::string> id_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    double target_ = 0;
    bool restoring_ = false;
    std::optional<double> pendingOffset_;
    bool pendingForget_ = false;
    bool storeScheduled_ = false;
    bool followEnd_ = false;
    bool jumping_ = false;
    bool followScheduled_ = false;
};

}  // namespace kestrova::ai
