// SensitiveAccess: the current access level to sensitive notes, hidden or shown. Every list,
// count and search reads it and leaves sensitive items out while it is hidden.
#pragma once

#include <string>

namespace kestrova::sensitive {

class SensitiveAccess {
  public:
    enum class Level { hidden, shown };

    static SensitiveAccess hidden() { return SensitiveAccess(Level::hidden); }
    static SensitiveAccess shown() { return SensitiveAccess(Level::shown); }

    Level level() const noexcept { return level_; }
    bool isHidden() const noexcept { return level_ == Level::hidden; }

    // Whether an AI chat turn may read sensitive notes: never while hidden; otherwise when the
    // chat asks for them or the conversation is already sensitive.
    bool includesSensitive(bool requested, bool alreadySensitive) const noexcept {
        return !isHidden() && (requested || alreadySensitive);
    }

    std::string toString() const {
        return isHidden() ? "SensitiveAccess.hidden" : "SensitiveAccess.shown";
    }

    friend bool operator==(const SensitiveAccess&, const SensitiveAccess&) = default;

  private:
    explicit SensitiveAccess(Level level) : level_(level) {}
    Level level_;
};

}  // namespace kestrova::sensitive
