// The process-wide input role: the key of the one editor that may keep a selection and its
// popups. An editor claims it when its title or document gains focus; every other editor gives
// way when it changes. Main thread only.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kestrova::thought_editor {

class ActiveThoughtEditorInputRole {
  public:
    using Listener = std::function<void(const std::optional<std::string>& previous,
                                        const std::optional<std::string>& next)>;

    const std::optional<std::string>& role() const { return role_; }
    void set(std::optional<std::string> role) {
        if (role == role_) {
            return;
        }
        auto previous = std::exchange(role_, std::move(role));
        const auto copy = listeners_;
        for (const auto& [id, listener] : copy) {
            listener(previous, role_);
        }
    }
    int addListener(Listener listener) {
        listeners_.emplace_back(nextId_, std::move(listener));
        return nextId_++;
    }
    void removeListener(int id) {
        std::erase_if(listeners_, [id](const auto& entry) { return entry.first == id; });
    }

  private:
    std::optional<std::string> role_;
    std::vector<std::pair<int, Listener>> listeners_;
    int nextId_ = 1;
};

}  // namespace kestrova::thought_editor
