// The route "/insight/:insightId/ingest/:sourceId": one source of an insight processed beside
// the insight, in two embedded note editors. A selection in the source goes into the insight
// with the source's citation [n]; leaving with the changes kept marks the source processed.
// "Discard" puts the insight back as it was on opening, unless another writer changed it since.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/messagedialog.h>
#include <gtkmm/overlay.h>
#include <gtkmm/paned.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/stack.h>
#include <gtkmm/togglebutton.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "core/async/completer.h"
#include "core/async/lifetime_guard.h"
#include "core/async/task.h"
#include "core/state/provider_container.h"
#include "design/widgets/page_back.h"
#include "design/widgets/prism_controls.h"
#include "features/insights/services/insight_snapshot_restore.h"
#include "features/insights/widgets/insights_host.h"
#include "features/thought_editor/state/thought_editor_controller.h"

namespace kestrova::insights {

enum class CloseChoice { save, discard, cancel };

class TwinEditorScreen : public Gtk::Box, public design::LeavesOnItsOwn {
  public:
    // Below this width one pane shows at a time, chosen by the segments.
    static constexpr int kSideBySideMinWidth = 720;

    // `askClose` replaces the "Unsaved changes" dialog (tests).
    TwinEditorScreen(ProviderContainer& container, std::int64_t insightId, std::int64_t sourceId,
                     InsightsHost host,
                     std::function<Task<CloseChoice>(Gtk::Widget&)> askClose = {});
    ~TwinEditorScreen() override;
    // Going back closes the pair as its close button does: asking first about unsaved changes.
    void leavePage() override;

    bool loaded() const { return loaded_; }
    bool closing() const { return closing_; }
    bool saving() const { return saving_; }
    std::optional<int> citationNumber() const { return citationNumber_; }
    int segment() const { return segment_; }
    bool sideBySide() const { return sideBySide_; }
    const Gtk::Label& title() const { return title_; }
    Gtk::Button& importButton() { return import_; }
    Gtk::Button& saveButton() { return save_; }
    Gtk::Button& closeButton() { return close_; }
    Gtk::ToggleButton& sourceSegment() { return sourceSegment_; }
    thought_editor::ThoughtEditorController& sourceController() { return sourceController_; }
    thought_editor::ThoughtEditorController& insightController() { return insightController_; }

    void importWithReference();
    Task<void> save();
    Task<void> close();

  private:
    void on_size_allocate(Gtk::Allocation& allocation) override;
    Task<void> load();
    Task<void> finish(LifetimeToken alive);
    Task<void> discard(LifetimeToken alive);
    Task<CloseChoice> askCloseChoice();
    void refresh();
    void applyLayout();
    void toast(const std::string& message, bool isError);
    void leave();

    ProviderContainer& container_;
    std::int64_t insightId_;
    std::int64_t sourceId_;
    InsightsHost host_;
    std::function<Task<CloseChoice>(Gtk::Widget&)> askClose_;
    // Declared before the editors: they unbind from these when they go.
    thought_editor::ThoughtEditorController sourceController_;
    thought_editor::ThoughtEditorController insightController_;
    std::optional<int> citationNumber_;
    bool closing_ = false;
    bool saving_ = false;
    bool loaded_ = false;
    bool left_ = false;
    int segment_ = 1;
    bool sourceHasSelection_ = false;
    bool sideBySide_ = true;
    int splitWidth_ = 0;  // the screen width the panes were last split evenly for
    bool applyingLayout_ = false;
    InsightSnapshot snapshot_;

    Gtk::Box bar_{Gtk::ORIENTATION_HORIZONTAL, 8};
    Gtk::Button close_;
    Gtk::Label title_;
    // "Closing …" while the close runs.
    std::unique_ptr<design::PrismStatusPill> status_ = design::PrismStatusPill::closing();
    Gtk::Stack body_;
    std::unique_ptr<Gtk::Widget> loading_;
    Gtk::Box panes_{Gtk::ORIENTATION_VERTICAL};
    Gtk::Box segments_{Gtk::ORIENTATION_HORIZONTAL};
    Gtk::ToggleButton sourceSegment_{"Source"};
    Gtk::ToggleButton insightSegment_{"Insight"};
    Gtk::Paned split_{Gtk::ORIENTATION_HORIZONTAL};
    Gtk::ScrolledWindow sourceClip_;
    Gtk::ScrolledWindow insightClip_;
    Gtk::Box sourcePane_{Gtk::ORIENTATION_VERTICAL};
    Gtk::Box sourceHeader_{Gtk::ORIENTATION_HORIZONTAL, 8};
    Gtk::Label sourceNumber_;
    Gtk::Button import_;
    Gtk::Overlay insightPane_;
    Gtk::Box insightColumn_{Gtk::ORIENTATION_VERTICAL};
    Gtk::Button save_;
    std::unique_ptr<Gtk::Widget> sourceEditor_;
    std::unique_ptr<Gtk::Widget> insightEditor_;
    sigc::connection layoutIdle_;
    std::unique_ptr<Gtk::MessageDialog> closeDialog_;
    std::shared_ptr<Completer<CloseChoice>> closeAnswer_;
    LifetimeGuard guard_;
};

}  // namespace kestrova::insights
