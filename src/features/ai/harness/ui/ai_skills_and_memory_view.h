// The skills and memory view: the long-term memory entries by target and the skills, with
// deletion of an entry, deletion of a written skill and reset of a changed built-in one, each
// after a confirmation. The sensitive section shows only while sensitive notes are shown; the
// owner calls reload() when that access changes. Holds no business rule: loading and deleting
// are the headless functions of ai_skills_and_memory.h.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/window.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/async/lifetime_guard.h"
#include "features/ai/harness/skills/ai_skills_and_memory.h"
#include "features/ai/harness/ui/ai_adaptive_frame.h"

namespace kestrova::ai {

struct AiSkillsAndMemoryViewPorts {
    AiSkillsAndMemorySource source;
    AiConfirm confirm;
    // A short result for the user (the shell's snackbar); `error` styles it as a failure.
    std::function<void(const std::string& message, bool error)> notify;
    // Opens a skill's detail view (adaptive, like the list itself).
    std::function<void(const AiSkill&, AiSkillOrigin, SensitiveSide)> openSkill;
    // Calls `changed` whenever sensitive notes are shown or hidden, for as long as the handle it
    // gives lives; the view then loads again, so its sensitive section follows.
    std::function<std::shared_ptr<void>(std::function<void()> changed)> watchSensitive;
};

class AiSkillsAndMemoryView : public Gtk::Box {
  public:
    AiSkillsAndMemoryView(bool asPage, AiSkillsAndMemoryViewPorts ports,
                          std::function<void()> onClose);

    void reload();
    // After the detail view closed with a deletion or reset.
    void skillRemoved(const std::string& name, bool reset);
    const std::optional<AiSkillsAndMemoryContents>& contents() const { return contents_; }
    bool loading() const { return loading_; }
    // Test hooks: the delete buttons of the memory rows, in display order.
    void pressDeleteMemory(AiMemoryTarget target, const std::string& entry);

  private:
    Task<void> load(LifetimeToken alive);
    Task<void> deleteEntry(LifetimeToken alive, AiMemoryTarget target, std::string entry);
    void rebuild();
    void addMemorySection(const std::string& title, const std::string& description,
                          AiMemoryTarget target, const std::vector<std::string>& entries);
    void addSkillRows(const std::vector<const AiSkill*>& skills);

    AiSkillsAndMemoryViewPorts ports_;
    AiAdaptiveFrame frame_;
    std::optional<AiSkillsAndMemoryContents> contents_;
    bool failed_ = false;
    bool loading_ = false;
    std::shared_ptr<void> sensitiveWatch_;
    LifetimeGuard guard_;
};

// The detail view of one skill: origin, the delete or reset button, the text and its files.
class AiSkillDetailView : public Gtk::Box {
  public:
    // `onClosed(true)` after a successful deletion or reset.
    AiSkillDetailView(AiSkill skill, AiSkillOrigin origin, SensitiveSide side, bool asPage,
                      AiSkillsAndMemoryViewPorts ports, std::function<void(bool)> onClosed);
    void pressRemove();

  private:
    Task<void> remove(LifetimeToken alive);

    AiSkill skill_;
    AiSkillOrigin origin_;
    SensitiveSide side_;
    AiSkillsAndMemoryViewPorts ports_;
    std::function<void(bool)> onClosed_;
    AiAdaptiveFrame frame_;
    LifetimeGuard guard_;
};

// Opens the view over `window`: a modal dialog on wide windows, else a page through `pushPage`.
void showSkillsAndMemory(Gtk::Window& window, AiSkillsAndMemoryViewPorts ports,
                         AiPagePresenter pushPage);

}  // namespace kestrova::ai
