// The focus trail: the notes focused one after another, oldest first; its last entry is the note
// in focus. Listeners hear of every change synchronously, inside the call that made it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace kestrova::constellation {

class ConstellationFocusController {
  public:
    static constexpr std::size_t kMaxSteps = 32;
    using Listener = std::function<void()>;

    void start(std::int64_t id);
    void push(std::int64_t id);
    bool back();
    bool backTo(std::size_t n);
    bool clear();
    void prune(const std::function<bool(std::int64_t)>& keep);

    std::optional<std::int64_t> current() const {
        return steps_.empty() ? std::nullopt : std::optional<std::int64_t>(steps_.back());
    }
    bool hasTrail() const { return !steps_.empty(); }
    std::size_t length() const { return steps_.size(); }
    std::vector<std::int64_t> ids() const { return steps_; }
    std::optional<std::int64_t> root() const { return root_; }

    int addListener(Listener listener);
    void removeListener(int id);

  private:
    void notify();

    std::vector<std::int64_t> steps_;
    std::optional<std::int64_t> root_;
    std::vector<std::pair<int, Listener>> listeners_;
    int nextListener_ = 1;
};

}  // namespace kestrova::constellation
