// AiChatRowLanding: wraps a recent-chat row, takes its pointer input (a list row has no window of
// its own) and paints the landing and idle light over the row's content while its chat has an
// unread reply.
#pragma once

#include <gtkmm/eventbox.h>

#include <cstdint>

#include "features/ai/chat/lists/ai_chat_row_landing_scene.h"

namespace kestrova::ai {

class AiChatRowLanding : public Gtk::EventBox {
  public:
    explicit AiChatRowLanding(std::int64_t seed);
    ~AiChatRowLanding() override;

    void setUnread(bool unread);
    // The status mark the light lands on (its leading edge, at half its height).
    void setMark(Gtk::Widget* mark) { mark_ = mark; }
    bool landing() const { return clock_.landing(); }
    bool running() const { return clock_.running(); }
    // Whether the last drawn frame painted any light.
    bool painted() const { return painted_; }
    // The point the light lands on now, in drawing coordinates.
    LandingPoint currentPoint() const;

  protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
    void on_map() override;
    void on_unmap() override;

  private:
    void sync();
    void ensureTick();
    void stopTick();
    static double nowMs();

    AiChatRowLandingClock clock_;
    std::int64_t seed_;
    bool unread_ = false;
    bool painted_ = false;
    Gtk::Widget* mark_ = nullptr;
    guint tick_ = 0;
    sigc::connection themeChanged_;
    sigc::connection motionChanged_;
};

}  // namespace kestrova::ai
