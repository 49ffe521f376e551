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

#include <cmath>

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
            set_size_request(360, -1);
        } else {
            set_halign(Gtk::ALIGN_CENTER);
            set_margin_top(8);
            set_margin_start(12);
            set_margin_end(12);
            set_size_request(520, -1);
        }
        add_events(Gdk::ENTER_NOTIFY_MASK | Gdk::LEAVE_NOTIFY_MASK | Gdk::BUTTON_PRESS_MASK |
                   Gdk::BUTTON_RELEASE_MASK);
        const auto& scheme = design::ThemeRuntime::instance().target().scheme;
        auto css = Gtk::CssProvider::create();
        css->load_from_data(fmt::format(
            "#ai-reply-notice-card {{ background-color: {}; border: 1px solid {}; "
            "border-radius: 18px; padding: 12px 12px 12px 14px; }}"
            "#ai-reply-notice-caps {{ font-family: monospace; font-size: 8pt; "
            "letter-spacing: 1px; color: {}; }}"
            "#ai-reply-notice-title {{ font-weight: 600; color: {}; }}"
            "#ai-reply-notice-body {{ color: {}; }}",
            rgba(scheme.surfaceContainerHigh), rgba(scheme.outlineVariant), rgba(scheme.primary),
            rgba(scheme.onSurface), rgba(scheme.onSurfaceVariantOrOnSurface())));
        Gtk::StyleContext::add_provider_for_screen(Gdk::Screen::get_default(), css,
                                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
        card_.set_name("ai-reply-notice-card");
        dot_.set_size_request(8, 8);
        dot_.set_valign(Gtk::ALIGN_START);
        dot_.set_margin_top(4);
        dot_.signal_draw().connect(
            [primary = scheme.primary](const Cairo::RefPtr<Cairo::Context>& cr) -> bool {
                cr->arc(4, 4, 4, 0, 2 * M_PI);
                cr->set_source_rgb(((primary >> 16) & 0xff) / 255.0,
                                   ((primary >> 8) & 0xff) / 255.0, (primary & 0xff) / 255.0);
                cr->fill();
                return true;
            });
        caps_.set_name("ai-reply-notice-caps");
        title_.set_name("ai-reply-notice-title");
        body_.set_name("ai-reply-notice-body");
        for (auto* label : {&caps_, &title_, &body_}) {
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
        add(card_);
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
    AiReplyNoticeHostLogic logic_;
    Gtk::Box card_{Gtk::ORIENTATION_HORIZONTAL, 12};
    Gtk::DrawingArea dot_;
    Gtk::Box column_{Gtk::ORIENTATION_VERTICAL, 2};
    Gtk::Label caps_{"REPLY READY"};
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
