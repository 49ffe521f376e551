// ThoughtEditorController: the handle a companion view (the insights twin editor) holds on an
// editor. The bound editor fills its operations; while none is bound they do nothing and
// readSelectedText gives none. It also tells the view when the selection starts or stops being
// expanded, and keeps the versions of the note row that the bound editor's saves wrote (so the
// view can tell its own writes from another writer's). Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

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
    void setHasSelection(bool value) {
        if (value == hasSelection_) {
            return;
        }
        hasSelection_ = value;
        if (selectionListener_) {
            selectionListener_(value);
        }
    }
    // Called with the new flag whenever it changes; one listener, replaced by the next.
    void setSelectionListener(std::function<void(bool)> listener) {
        selectionListener_ = std::move(listener);
    }

    // A save of the bound editor stored its note row with this version.
    void noteSaved(std::int64_t version) { savedVersions_.push_back(version); }
    const std::vector<std::int64_t>& savedVersions() const { return savedVersions_; }

  private:
    Operations ops_;
    bool hasSelection_ = false;
    std::function<void(bool)> selectionListener_;
    std::vector<std::int64_t> savedVersions_;
};

}  // namespace kestrova::thought_editor
