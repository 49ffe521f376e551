// DeadKeyImeGuard: sits between the platform's text input and the editor's input client and drops
// the lone acute accent that some layouts deliver as text while a dead-key composition is still
// open; everything else reaches the client unchanged. The view hands the deltas of its input
// method here instead of to the client.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kestrova::thought_editor {

struct TextEditingDelta {
    enum class Kind { insertion, deletion, replacement, nonTextUpdate };
    Kind kind = Kind::insertion;
    std::string text;  // inserted or replacement text
    long start = 0;    // UTF-16 offsets of the range the delta touches
    long end = 0;
    friend bool operator==(const TextEditingDelta&, const TextEditingDelta&) = default;
};

struct TextEditingValue {
    std::string text;
    long selectionBase = 0;
    long selectionExtent = 0;
    long composingStart = -1;  // -1: nothing is being composed
    long composingEnd = -1;
    friend bool operator==(const TextEditingValue&, const TextEditingValue&) = default;
};

// What the editor's input client offers the input method.
class TextInputClient {
  public:
    virtual ~TextInputClient() = default;
    virtual std::optional<TextEditingValue> currentEditingValue() const = 0;
    virtual void updateEditingValue(const TextEditingValue& value) = 0;
    virtual void updateEditingValueWithDeltas(const std::vector<TextEditingDelta>& deltas) = 0;
};

class DeadKeyImeGuard final : public TextInputClient {
  public:
    static constexpr const char* kAcuteAccent = "\xC2\xB4";  // U+00B4

    // The wrapped client; none until the view sets it, and every call is then a no-op.
    void setClient(TextInputClient* client) { client_ = client; }
    TextInputClient* client() const { return client_; }

    std::optional<TextEditingValue> currentEditingValue() const override;
    void updateEditingValue(const TextEditingValue& value) override;
    void updateEditingValueWithDeltas(const std::vector<TextEditingDelta>& deltas) override;

  private:
    TextInputClient* client_ = nullptr;
};

}  // namespace kestrova::thought_editor
