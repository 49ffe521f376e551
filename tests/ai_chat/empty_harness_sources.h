// A harness with nothing in it: no notes, no memory, no skills (replies that only talk).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "features/ai/harness/run/ai_harness.h"

namespace kestrova::ai::testing {

// Each read gives the empty value of its type and ignores its arguments, so a run that does ask
// for notes gets an ordinary answer and no error.
class EmptyHarnessNotes final : public AiHarnessNotes {
  public:
    Task<AiHarnessIndex> loadIndex() override { co_return AiHarnessIndex{}; }
    Task<std::string> openNotesText(std::vector<std::int64_t>) override { co_return ""; }
    Json registryJson() const override { return Json::object(); }
    Json libraryJson() const override { return Json::object(); }
    // No id has a path here; callers must take the empty optional as "no such note".
    std::optional<std::string> pathOf(std::int64_t) const override { return std::nullopt; }
    Task<std::vector<std::string>> lines(std::int64_t) override {
        co_return std::vector<std::string>{};
    }
    Task<std::vector<std::string>> window(std::int64_t, int, int, int) override {
        co_return std::vector<std::string>{};
    }
    Task<std::vector<AiSearchMatch>> search(std::string, DateTime) override {
        co_return std::vector<AiSearchMatch>{};
    }
    // The id serves as its own source number, so 7 gives 7 and asking twice gives the same answer
    // without any state. Ids must fit an int to stay distinct.
    int sourceNumber(std::int64_t id) override { return static_cast<int>(id); }
};

// The snapshot is default-made whichever conversation is asked for, so nothing remembered reaches
// the prompt.
class EmptyHarnessMemory final : public AiHarnessMemorySource {
  public:
    Task<AiHarnessMemory> snapshot(std::optional<std::string>) override {
        co_return AiHarnessMemory{};
    }
};

class EmptyHarnessSkills final : public AiHarnessSkillSource {
  public:
    Task<std::vector<AiHarnessSteps::CatalogueSkill>> loadSkills() override {
        co_return std::vector<AiHarnessSteps::CatalogueSkill>{};
    }
};

}  // namespace kestrova::ai::testing
