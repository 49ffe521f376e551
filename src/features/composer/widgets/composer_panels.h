// The panels above the capture field: the reminder suggestion card, the pending-image card and
// the voice panel with its level meter. Each shows what it is given and calls back; none holds
// capture state.
#pragma once

#include <gdkmm/pixbuf.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace kestrova::composer {

// 24 rounded bars of the recent input levels.
class LevelMeter : public Gtk::DrawingArea {
  public:
    LevelMeter();
    void setSamples(std::vector<double> samples);

  protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

  private:
    std::vector<double> samples_;
};

struct SuggestionCardActions {
    std::function<void()> use;
    std::function<void()> edit;
    std::function<void()> discard;
};

class ReminderSuggestionCard : public Gtk::Box {
  public:
    explicit ReminderSuggestionCard(SuggestionCardActions actions);
    void update(const std::string& title, const std::string& context);
    Gtk::Button& useButton() { return use_; }
    Gtk::Button& discardButton() { return discard_; }
    const Gtk::Label& titleLabel() const { return title_; }

  private:
    SuggestionCardActions actions_;
    Gtk::Image bell_;
    Gtk::Box texts_{Gtk::ORIENTATION_VERTICAL, 2};
    Gtk::Label title_;
    Gtk::Label context_;
    Gtk::Button use_;
    Gtk::Button edit_;
    Gtk::Button discard_;
};

// A card whose buttons stand beside its content when it is at least 420 wide, else below it.
class WrappingCard : public Gtk::Box {
  public:
    WrappingCard();

  protected:
    Gtk::Box top_{Gtk::ORIENTATION_HORIZONTAL, 12};
    Gtk::Box buttons_{Gtk::ORIENTATION_HORIZONTAL, 8};

  private:
    void place(bool wide);
    bool wide_ = false;
};

class PendingImageCard : public WrappingCard {
  public:
    PendingImageCard(std::function<void()> discard, std::function<void()> save);
    void update(const std::vector<std::uint8_t>& bytes, const std::string& name,
                const std::string& message, bool busy);
    Gtk::Button& saveButton() { return save_; }

  private:
    std::function<void()> onDiscard_;
    std::function<void()> onSave_;
    Gtk::Image thumbnail_;
    Gtk::Box texts_{Gtk::ORIENTATION_VERTICAL, 3};
    Gtk::Label title_;
    Gtk::Label name_;
    Gtk::Label message_;
    Gtk::Button discard_;
    Gtk::Button save_;
    const std::vector<std::uint8_t>* shownBytes_ = nullptr;
    std::size_t shownSize_ = 0;
};

class VoicePanel : public WrappingCard {
  public:
    VoicePanel(std::function<void()> discard, std::function<void()> save);
    void update(bool recording, std::chrono::milliseconds duration, std::vector<double> samples,
                bool busy);
    Gtk::Button& saveButton() { return save_; }
    Gtk::Button& discardButton() { return discard_; }
    const Gtk::Label& titleLabel() const { return title_; }
    const Gtk::Label& timeLabel() const { return time_; }

  private:
    std::function<void()> onDiscard_;
    std::function<void()> onSave_;
    Gtk::Image badge_;
    Gtk::Box texts_{Gtk::ORIENTATION_VERTICAL, 2};
    Gtk::Label title_;
    Gtk::Label time_;
    LevelMeter meter_;
    Gtk::Button discard_;
    Gtk::Button save_;
};

}  // namespace kestrova::composer
