// How full the chat's context window is: the small ring beside the thinking selector, and the
// sheet it opens ("This chat’s context") with the large ring inside an insight surface. Both
// only display; the composer gives the figures.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/label.h>

#include <functional>
#include <optional>
#include <string>

#include "design/color.h"
#include "features/ai/chat/services/ai_chat_context_gauge.h"

namespace kestrova::ai {

// The ring: track, used arc from the top (at least 0.06 rad above 0) and the threshold tick.
struct AiContextRingLook {
    double usedFraction = 0;
    design::Argb usedColour = 0;
    design::Argb trackColour = 0;
    std::optional<double> thresholdFraction;
    design::Argb thresholdColour = 0;
    double stroke = 8;
    double inset = 8;
    double tickReach = 7;  // the tick runs from r − reach to r + reach
    double tickWidth = 1.5;
    bool operator==(const AiContextRingLook&) const = default;
};

class AiContextRing : public Gtk::DrawingArea {
  public:
    explicit AiContextRing(int size);
    // Redraws only when a value changed.
    void setLook(const AiContextRingLook& look);
    const AiContextRingLook& look() const { return look_; }
    std::optional<std::string> centreText;

  protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

  private:
    AiContextRingLook look_;
};

// The rounded, softly graded card that frames the sheet's ring and figures.
class AiInsightSurface : public Gtk::Box {
  public:
    AiInsightSurface(Gtk::Widget& child, int innerMargin, bool emphasised);

  protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

  private:
    bool emphasised_;
};

class AiContextUsageIndicator : public Gtk::Button {
  public:
    explicit AiContextUsageIndicator(std::function<void()> onTap);
    void setFigures(const AiContextFigures& figures);
    const AiContextIndicatorState& state() const { return state_; }
    design::Argb statusColour() const;

  private:
    std::function<void()> onTap_;
    AiContextIndicatorState state_;
    AiContextRing ring_{22};
};

struct AiContextSheetInputs {
    std::string subtitle;
    AiContextFigures figures;
    std::string sourceLine;
    int compactions = 0;
};

class AiContextUsageSheet : public Gtk::Box {
  public:
    AiContextUsageSheet(const AiContextSheetInputs& inputs, std::function<void()> onClose);
    ~AiContextUsageSheet() override;
    const AiContextSheetState& state() const { return state_; }
    const AiContextRing& ring() const { return ring_; }

  private:
    void recolour();

    AiContextSheetState state_;
    sigc::connection themeChanged_;
    AiContextRing ring_{112};
};

}  // namespace kestrova::ai
