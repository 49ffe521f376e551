// The card a running reply shows above its bubble: the status line with its wording and elapsed
// time (ticking once a second while on screen), the current step and the earlier ones behind the
// history toggle, and the thinking text as it streams. Also the lines under a finished reply
// that tell about its background review: reflecting while it runs, saved once it left a note.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/revealer.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/spinner.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/time/date_time.h"
#include "design/prism/prism_effects.h"
#include "features/ai/chat/logic/ai_status_wording.h"
#include "features/ai/chat/logic/ai_working_card_model.h"
#include "features/ai/chat/widgets/ai_activity_lines.h"

namespace kestrova::design {
class PrismRefractLine;
}

namespace kestrova::ai {

// The festive facts the card's lines read (from the festive layer, through the panel).
struct AiChatFestiveFacts {
    AiWordingFestive wording;
    // Today's event asks for the refracting form of running lines (night flag, peak or day).
    bool refractingLines = false;
    // The colours the event names for those lines (Halloween's ember).
    design::PrismRefractPalette refractPalette = design::PrismRefractPalette::prism;
};

class AiActivityStatusLine : public Gtk::Box {
  public:
    AiActivityStatusLine();
    ~AiActivityStatusLine() override;
    void update(const AiActivityStatus& status, std::int64_t elapsedSeconds,
                const AiChatFestiveFacts& festive, const DateTime& now);
    std::string text() const;
    std::string elapsedText() const { return elapsed_.get_text(); }

  private:
    Gtk::Spinner spinner_;
    Gtk::Image mark_;
    Gtk::Label text_;
    Gtk::Label elapsed_;
    std::unique_ptr<design::PrismRefractLine> refract_;
};

struct AiWorkingCardInputs {
    std::optional<AiTaskSession> session;
    std::string thinkingText;
    bool reasoningExpanded = false;
    std::function<void()> toggleReasoning;
    AiChatFestiveFacts festive;
};

class AiWorkingCard : public Gtk::Box {
  public:
    explicit AiWorkingCard(std::function<DateTime()> clock = {});
    ~AiWorkingCard() override;

    void update(AiWorkingCardInputs inputs);
    // The last model drawn (for what the card shows now).
    const AiWorkingCardModel& model() const { return model_; }
    AiActivityStatusLine& statusLine() { return statusLine_; }
    AiActivityLines& steps() { return steps_; }
    AiDisclosureToggle& reasoningToggle() { return reasoningToggle_; }
    Gtk::Label& thinkingLabel() { return thinking_; }
    Gtk::ScrolledWindow& thinkingScroll() { return thinkingScroll_; }
    AiActivityHistoryToggle* historyToggle() { return history_.get(); }
    bool historyExpanded() const { return historyExpanded_; }
    // One tick of the ticker (what the one-second timer runs).
    void tick();

  private:
    void rebuild();
    void rebuildSteps(const DateTime& now);
    void showThinking();
    void thinkingToEnd();
    void syncTicker();

    std::function<DateTime()> clock_;
    AiWorkingCardInputs inputs_;
    AiWorkingCardModel model_;
    bool historyExpanded_ = false;
    // What the step rows were last built from: a change elsewhere (a streamed piece, the
    // ticker) keeps them rather than making every row and its labels again.
    std::optional<AiWorkingCardModel> builtSteps_;
    bool builtHistoryExpanded_ = false;
    AiActivityLines steps_{132, true};
    AiActivityStatusLine statusLine_;
    std::unique_ptr<AiActivityLineRow> currentRow_;
    std::unique_ptr<AiActivityHistoryToggle> history_;
    Gtk::Box footer_{Gtk::ORIENTATION_HORIZONTAL, 6};
    AiDisclosureToggle reasoningToggle_;
    AiLazyRevealer thinkingReveal_;
    AiWrappedTextScroll thinkingScroll_{140};
    AiStreamedTextLabel thinking_;
    // The thinking text last shown: each new piece keeps the box at its end, unless the reader
    // scrolled up in it.
    std::string shownThinking_;
    bool followThinking_ = false;
    bool readerAway_ = false;
    bool jumping_ = false;
    sigc::connection ticker_;
};

// "reflecting on my work…" and the phrases after it while a review runs for this reply.
class AiReviewReflectingLine : public Gtk::Box {
  public:
    AiReviewReflectingLine(bool memory, bool skills, std::int64_t messageId,
                           AiChatFestiveFacts festive, std::function<DateTime()> clock = {});
    ~AiReviewReflectingLine() override;
    std::string text() const { return text_; }
    void advance();

  private:
    void showTick();

    bool memory_;
    bool skills_;
    std::int64_t messageId_;
    AiChatFestiveFacts festive_;
    std::function<DateTime()> clock_;
    std::int64_t tick_ = 0;
    std::string text_;
    std::unique_ptr<design::PrismRefractLine> line_;
    sigc::connection timer_;
};

// The note the background review left on a reply, with its details behind a chevron.
class AiReviewNoticeLine : public Gtk::Box {
  public:
    AiReviewNoticeLine(std::string text, std::vector<std::string> details);
    std::string text() const { return text_.get_text(); }
    bool expanded() const { return expanded_; }
    void toggle();

  private:
    Gtk::Box row_{Gtk::ORIENTATION_HORIZONTAL, 6};
    Gtk::Image icon_;
    Gtk::Label text_;
    Gtk::Image chevron_;
    Gtk::Revealer reveal_;
    Gtk::Box details_{Gtk::ORIENTATION_VERTICAL, 2};
    bool expanded_ = false;
};

// The saved-review notice of a reply's reasoning record; none without a review text.
std::unique_ptr<AiReviewNoticeLine> makeSavedReviewNotice(const std::optional<std::string>& json);

}  // namespace kestrova::ai
