// The cloud AI usage views: the two rings (today outside, this month inside), the small usage
// circle of the composer and the settings, and the usage sheet with its body. They draw the
// values of cloud_account_views and report presses; they hold no rule of their own.
#pragma once

#include <gtkmm.h>

#include <functional>
#include <optional>

#include "design/color_scheme.h"
#include "features/ai/cloud/services/cloud_account_views.h"

namespace kestrova::ai {

// Two concentric progress rings over a faint track, each arc at least 0.06 rad long.
class UsageRings : public Gtk::DrawingArea {
  public:
    struct Style {
        double size = 112;
        double stroke = 7;
        double outerInset = 7;
        double innerInset = 19;
    };
    explicit UsageRings(Style style) : style_(style) { set_size_request(style.size, style.size); }
    void update(double today, double month, design::Argb todayColor, design::Argb monthColor,
                design::Argb track);

  protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

  private:
    Style style_;
    double today_ = 0, month_ = 0;
    design::Argb todayColor_ = 0, monthColor_ = 0, track_ = 0;
};

// The colours of a snapshot's rings: error when low, else primary (today) or tertiary (month).
struct UsageRingColors {
    design::Argb today, month, track;
};
UsageRingColors usageRingColors(const design::ColorScheme& scheme, bool dailyLow, bool monthlyLow);

// 20-point rings in a 36-point button; hidden without a snapshot or cloud AI.
class CloudUsageCircle : public Gtk::Button {
  public:
    explicit CloudUsageCircle(design::ColorScheme scheme);
    void update(bool cloudAvailable, const std::optional<AiCreditSnapshot>& snapshot);

  private:
    design::ColorScheme scheme_;
    UsageRings rings_{{20, 2, 1, 5}};
};

// "Cloud AI" with its approval line and a switch that reports the new value.
class CloudConsentRow : public Gtk::Box {
  public:
    CloudConsentRow(bool approved, std::function<void(bool)> onChange);
    void setApproved(bool approved);

  private:
    std::function<void(bool)> onChange_;
    Gtk::Label subtitle_;
    Gtk::Switch switch_;
    bool updating_ = false;
    bool reported_ = false;
};

// The sheet "Cloud AI usage": grab bar, title with its close button, then the body (a spinner
// while no snapshot is there).
class CloudUsageSheet : public Gtk::Box {
  public:
    CloudUsageSheet(design::ColorScheme scheme, std::function<void(bool)> onConsent,
                    std::function<void()> onClose);
    void update(const std::optional<AiCreditSnapshot>& snapshot);
    const CloudUsageSheetBody& body() const { return body_; }

  private:
    design::ColorScheme scheme_;
    std::function<void(bool)> onConsent_;
    Gtk::Box content_{Gtk::ORIENTATION_VERTICAL, 0};
    CloudUsageSheetBody body_;
};

}  // namespace kestrova::ai
