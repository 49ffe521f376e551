// Saved AI state as immutable JSON: the deep freezing every checkpoint record applies to the
// JSON it holds, the field checks every restore of saved state runs, and the errors of both.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "features/ai/harness/tools/ai_json_text.h"

namespace kestrova::ai {

// A frozen JSON value: shared, never changed. Sameness is pointer identity.
using FrozenJson = std::shared_ptr<const Json>;

// A value JSON cannot hold (NaN, an infinity, an object that is not text-keyed).
class AiJsonUnsupportedValue : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A required value of the wrong JSON type.
class AiCheckpointTypeMismatch : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// "Invalid AI recovery field: <path>."
class AiCheckpointFormatError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class UnsupportedAiCheckpointVersion : public std::runtime_error {
  public:
    explicit UnsupportedAiCheckpointVersion(std::int64_t version);
    std::int64_t version() const { return version_; }

  private:
    std::int64_t version_;
};

// A refused save or lease-guarded write; message() is the cause alone.
class AiTurnCheckpointConflict : public std::runtime_error {
  public:
    explicit AiTurnCheckpointConflict(std::string message);
    const std::string& message() const { return message_; }

  private:
    std::string message_;
};

// The frozen copy of `value`; fails with AiJsonUnsupportedValue on a non-finite number.
FrozenJson freezeAiCheckpointJson(const Json& value);
// An already frozen value is returned as it is (the same pointer); null gives an empty object.
FrozenJson freezeAiCheckpointJson(const FrozenJson& value);
// The same for a value that must be an object (std::invalid_argument otherwise).
FrozenJson freezeAiCheckpointMap(const Json& value);
FrozenJson freezeAiCheckpointMap(const FrozenJson& value);
// Whether `value` came out of freezing and is still alive (the weak frozen set).
bool isFrozenAiCheckpointJson(const Json* value);
// The shared empty object.
const FrozenJson& emptyFrozenObject();

// The field checks of restores; each failure is "Invalid AI recovery field: <path>.".
struct AiCheckpointJson {
    [[noreturn]] static void invalidField(const std::string& path);
    static std::string requireString(const Json& value, const std::string& path);
    static std::optional<std::string> optionalString(const Json& value, const std::string& path);
    static bool requireBool(const Json& value, const std::string& path);
    static std::int64_t requireInt(const Json& value, const std::string& path,
                                   std::optional<std::int64_t> minimum = std::nullopt);
    static std::optional<std::int64_t> optionalInt(const Json& value, const std::string& path);
    static Json requireMap(const Json& value, const std::string& path);
    static const Json& requireList(const Json& value, const std::string& path);
    static std::vector<std::int64_t> requireIntList(const Json& value, const std::string& path);
    static std::vector<std::string> requireStringList(const Json& value, const std::string& path);
    // ISO 8601 "2024-05-01T10:00:00", with optional fraction and "Z" or "+hh:mm" (without a
    // zone the time is local); microseconds since the epoch.
    static std::int64_t requireDateTime(const Json& value, const std::string& path);
    template <typename E, typename Names>
    static E requireEnum(const Json& value, const std::string& path, const Names& names) {
        const std::string text = requireString(value, path);
        for (std::size_t i = 0; i < std::size(names); ++i) {
            if (names[i] == text) {
                return static_cast<E>(i);
            }
        }
        invalidField(path);
    }
};

}  // namespace kestrova::ai
