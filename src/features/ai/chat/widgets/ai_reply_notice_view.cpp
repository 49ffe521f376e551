#include "features/ai/chat/widgets/ai_reply_notice_view.h"

#include <fmt/format.h>
#include <glibmm/main.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/label.h>
#include <gtkmm/settings.h>

#include <algorithm>
#include <cmath>

#include "design/prism/prism_tokens.h"
#include "design/widgets/cairo_effects.h"
#include "design/widgets/surfaces.h"
#include "design/widgets/theme_runtime.h"
#include "features/ai/chat/widgets/ai_notice_close_button.h"

namespace kestrova::ai {
namespace {

std::string rgba(design::Argb c, double alpha = 1.0) {
    return fmt::format("rgba({},{},{},{:.3f})", (c >> 16) & 0xff, (c >> 8) & 0xff, c & 0xff,
                       ((c >> 24) & 0xff) / 255.0 * alpha);
}

bool animationsOff() {
    const auto settings = Gtk::Settings::get_default();
    return settings && !settings->property_gtk_enable_animations().get_value();
}

// The card stands on the dark anodised face in every theme, so its text is light in both.
constexpr design::Argb kNoticeTitle = 0xFFF3EDE2;
constexpr design::Argb kNoticeBody = 0xFFE6E1D7;

// "REPLY READY": small monospace capitals filled with the prism spectrum, left to right.
class PrismCapsLabel : public Gtk::Label {
  public:
    explicit PrismCapsLabel(const Glib::ustring& text) : Gtk::Label(text) {}

  protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
        const double w = get_allocated_width();
        const double h = get_allocated_height();
        cr->push_group();
        Gtk::Label::on_draw(cr);
        // Only where the glyphs are: the label's own colour (white) is replaced by the spectrum.
        cr->set_operator(Cairo::OPERATOR_IN);
        design::Gradient stops;
        const auto& spectrum = design::prism::kSpectrum;
        for (std::size_t i = 0; i < spectrum.size(); ++i) {
            stops.push_back({static_cast<double>(i) / (spectrum.size() - 1), spectrum[i]});
        }
        // The glyphs take up only the label's text width; spread the spectrum over that.
        int textWidth = 0, textHeight = 0;
        get_layout()->get_pixel_size(textWidth, textHeight);
        const double span = std::clamp(static_cast<double>(textWidth), 1.0, w);
        cr->set_source(design::cairo::linearGradient(0, 0, span, 0, stops));
        cr->rectangle(0, 0, w, h);
        cr->fill();
        cr->pop_group_to_source();
        cr->paint();
        return true;
    }
};

}  // namespace

// One notice host: the card and its life (the host logic's timers, a fade).
class AiReplyNoticeCard : public Gtk::EventBox {
  public:
    AiReplyNoticeCard(const AiReplyNotice& notice, std::shared_ptr<TimerSource> timers,
                      std::function<void()> onOpen, std::function<void()> onDismissed)
        : onOpen_(std::move(onOpen)),
          logic_(std::move(timers),
                 {.runExit = [this](std::function<void()> done) { fade(false, std::move(done)); },
                  .reducedMotion = animationsOff,
                  .onDismissed = std::move(onDismissed)}) {
        set_name("ai-reply-notice");
        set_valign(Gtk::ALIGN_START);
        if (notice.panelLayout) {
            set_halign(Gtk::ALIGN_END);
            set_margin_top(66);
            set_margin_end(16);
            maxWidth_ = 360;
        } else {
            set_halign(Gtk::ALIGN_CENTER);
            set_margin_top(8);
            set_margin_start(12);
            set_margin_end(12);
            maxWidth_ = 520;
        }
        add_events(Gdk::ENTER_NOTIFY_MASK | Gdk::LEAVE_NOTIFY_MASK | Gdk::BUTTON_PRESS_MASK |
                   Gdk::BUTTON_RELEASE_MASK);
        auto css = Gtk::CssProvider::create();
        css->load_from_data(
            fmt::format("#ai-reply-notice-caps {{ font-family: monospace; font-size: 8pt; "
                        "letter-spacing: 1px; color: white; }}"
                        "#ai-reply-notice-title {{ font-weight: 600; color: {}; }}"
                        "#ai-reply-notice-body {{ color: {}; }}",
                        rgba(kNoticeTitle), rgba(kNoticeBody, 0.72)));
        Gtk::StyleContext::add_provider_for_screen(Gdk::Screen::get_default(), css,
                                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
        card_.set_name("ai-reply-notice-card");
        dot_.set_size_request(8, 8);
        dot_.set_valign(Gtk::ALIGN_START);
        dot_.set_margin_top(4);
        dot_.signal_draw().connect([](const Cairo::RefPtr<Cairo::Context>& cr) -> bool {
            // A disc of the closed spectrum swept clockwise from the top.
            cr->arc(4, 4, 4, 0, 2 * M_PI);
            cr->set_source(design::cairo::sweepGradient(4, 4, 4, design::prism::closedSpectrum(),
                                                        -M_PI / 2, 0));
            cr->fill();
            return true;
        });
        caps_.set_name("ai-reply-notice-caps");
        title_.set_name("ai-reply-notice-title");
        body_.set_name("ai-reply-notice-body");
        for (Gtk::Label* label : {static_cast<Gtk::Label*>(&caps_), &title_, &body_}) {
            label->set_xalign(0);
            label->set_line_wrap(true);
            label->set_ellipsize(Pango::ELLIPSIZE_END);
        }
        title_.set_lines(2);
        body_.set_lines(4);
        title_.set_text(notice.title);
        body_.set_text(notice.body);
        column_.pack_start(caps_, Gtk::PACK_SHRINK);
        column_.pack_start(title_, Gtk::PACK_SHRINK);
        if (!notice.body.empty()) {
            column_.pack_start(body_, Gtk::PACK_SHRINK);
        }
        close_.set_valign(Gtk::ALIGN_START);
        card_.pack_start(dot_, Gtk::PACK_SHRINK);
        card_.pack_start(column_, Gtk::PACK_EXPAND_WIDGET);
        card_.pack_start(close_, Gtk::PACK_SHRINK);
        // The row on the anodised face, inside the press feedback: the whole card shrinks (or
        // dims) while pressed, and the presses still reach the card's own handlers below.
        face_.add(card_);
        press_.add(face_);
        add(press_);
        signal_realize().connect(
            [this] { get_window()->set_cursor(Gdk::Cursor::create(get_display(), "pointer")); });
        set_tooltip_text("Opens the chat");
        get_accessible()->set_name("AI replied in " + notice.title);
        signal_enter_notify_event().connect([this](GdkEventCrossing*) {
            logic_.setHovered(true);
            return false;
        });
        signal_leave_notify_event().connect([this](GdkEventCrossing* e) {
            if (e->detail != GDK_NOTIFY_INFERIOR) {
                logic_.setHovered(false);
            }
            return false;
        });
        signal_button_press_event().connect([this](GdkEventButton*) {
            logic_.setPressed(true);
            return false;
        });
        signal_button_release_event().connect([this](GdkEventButton*) {
            logic_.setPressed(false);
            if (!logic_.leaving() && onOpen_) {
                const auto open = onOpen_;
                open();
            }
            return true;
        });
        set_opacity(animationsOff() ? 1.0 : 0.0);
        show_all();
        fade(true, {});
        logic_.start();
    }
    ~AiReplyNoticeCard() override { fadeTimer_.disconnect(); }

    AiReplyNoticeHostLogic& logic() { return logic_; }
    void leave() { logic_.leave(); }

  protected:
    // Asks for its width as its natural one, so the overlay gives it that width or, in a
    // narrower window, the window's width inside the margins.
    void get_preferred_width_vfunc(int& minimum, int& natural) const override {
        Gtk::EventBox::get_preferred_width_vfunc(minimum, natural);
        natural = std::max(minimum, maxWidth_);
    }

  private:
    void fade(bool in, std::function<void()> done) {
        fadeTimer_.disconnect();
        if (animationsOff()) {
            set_opacity(in ? 1.0 : 0.0);
            if (done) {
                done();
            }
            return;
        }
        const double total =
            in ? AiReplyNoticeHostLogic::kEnter.count() : AiReplyNoticeHostLogic::kExit.count();
        auto started = std::make_shared<gint64>(g_get_monotonic_time());
        fadeTimer_ = Glib::signal_timeout().connect(
            [this, in, total, started, done = std::move(done)] {
                const double t =
                    std::clamp((g_get_monotonic_time() - *started) / 1000.0 / total, 0.0, 1.0);
                const double eased = in ? 1 - std::pow(1 - t, 3) : std::pow(1 - t, 3);
                set_opacity(eased);
                if (t < 1.0) {
                    return true;
                }
                if (done) {
                    Glib::signal_idle().connect_once(done);
                }
                return false;
            },
            16);
    }

    std::function<void()> onOpen_;
    int maxWidth_ = 0;
    AiReplyNoticeHostLogic logic_;
    design::PressableBox press_;
    design::AnodizedSurface face_{18, {.left = 14, .top = 13, .right = 12, .bottom = 14}};
    Gtk::Box card_{Gtk::ORIENTATION_HORIZONTAL, 12};
    Gtk::DrawingArea dot_;
    Gtk::Box column_{Gtk::ORIENTATION_VERTICAL, 2};
    PrismCapsLabel caps_{"REPLY READY"};
    Gtk::Label title_;
    Gtk::Label body_;
    AiNoticeCloseButton close_{[this] { logic_.leave(); }};
    sigc::connection fadeTimer_;
};

AiReplyNoticeView::AiReplyNoticeView(std::shared_ptr<TimerSource> timers)
    : timers_(timers ? std::move(timers) : mainLoopTimerSource()) {}

AiReplyNoticeView::~AiReplyNoticeView() {
    for (auto& [entry, card] : cards_) {
        if (root_ && card->get_parent() == root_) {
            root_->Gtk::Container::remove(*card);
        }
    }
}

AiReplyNoticeOverlay::Entry AiReplyNoticeView::insert(const AiReplyNotice& notice,
                                                      std::function<void()> onOpen,
                                                      std::function<void()> onDismissed) {
    const Entry entry = next_++;
    auto card = std::make_unique<AiReplyNoticeCard>(notice, timers_, std::move(onOpen),
                                                    std::move(onDismissed));
    if (root_) {
        root_->add_overlay(*card);
    }
    cards_[entry] = std::move(card);
    return entry;
}

bool AiReplyNoticeView::leave(Entry entry) {
    const auto it = cards_.find(entry);
    if (it == cards_.end() || !it->second->get_mapped()) {
        return false;
    }
    it->second->leave();
    return true;
}

void AiReplyNoticeView::remove(Entry entry) {
    const auto it = cards_.find(entry);
    if (it == cards_.end()) {
        return;
    }
    // Taken out now, destroyed once the current callback (the card's own) has returned.
    auto card = std::move(it->second);
    cards_.erase(it);
    if (root_ && card->get_parent() == root_) {
        root_->Gtk::Container::remove(*card);
    }
    Glib::signal_idle().connect_once(
        [held = std::shared_ptr<AiReplyNoticeCard>(std::move(card))] {});
}

AiReplyNoticeCard* AiReplyNoticeView::card(Entry entry) const {
    const auto it = cards_.find(entry);
    return it == cards_.end() ? nullptr : it->second.get();
}

}  // namespace kestrova::ai
