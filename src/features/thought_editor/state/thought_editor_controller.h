// ThoughtEditorController: the handle a companion view (the insights twin editor) holds on an
// editor. The bound editor fills its operations; while none is bound they do nothing and
// readSelectedText gives none. Main thread only.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "core/async/task.h"

namespace kestrova::thought_editor {

class ThoughtEditorController {
  public:
    struct Operations {
        std::function<void(std::optional<int>)> setActiveCitation;
        std::function<void(std::string, int)> insertAttributedText;
        std::function<Task<void>()> save;
        std::function<void()> discardLocalChanges;
        std::function<std::optional<std::string>()> readSelectedText;
    };

    void bind(Operations operations, bool hasSelection) {
        ops_ = std::move(operations);
        hasSelection_ = hasSelection;
    }
    void unbind() {
        ops_ = {};
        hasSelection_ = false;
    }
    bool isBound() const { return static_cast<bool>(ops_.save); }

    void setActiveCitation(std::optional<int> n) {
        if (ops_.setActiveCitation)
            ops_.setActiveCitation(n);
    }
    void insertAttributedText(std::string text, int n) {
        if (ops_.insertAttributedText)
            ops_.insertAttributedText(std::move(text), n);
    }
    Task<void> save() {
        if (ops_.save) {
            auto saving = ops_.save();
            co_await std::move(saving);
        }
    }
    void discardLocalChanges() {
        if (ops_.discardLocalChanges)
            ops_.discardLocalChanges();
    }
    std::optional<std::string> readSelectedText() {
        return ops_.readSelectedText ? ops_.readSelectedText() : std::nullopt;
    }

    bool hasSelection() const { return hasSelection_; }
    void setHasSelection(bool value) { hasSelection_ = value; }

  private:
    Operations ops_;
    bool hasSelection_ = false;
};

}  // namespace kestrova::thought_editor
