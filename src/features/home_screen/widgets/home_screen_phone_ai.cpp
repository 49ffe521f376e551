// The phone's AI drawer: the chat panel over the whole screen from the right edge, opened by the
// header's AI button or a drag in from the right edge, closed by its own button, Escape or a
// drag back. The panel is the one the desktop's chat column shows; it moves between the two.
#include <gtkmm/cssprovider.h>
#include <gtkmm/gesturedrag.h>
#include <gtkmm/image.h>

#include "design/widgets/marks.h"
#include "design/widgets/theme_runtime.h"
#include "features/home_screen/logic/home_layout.h"
#include "features/home_screen/widgets/home_screen.h"

namespace kestrova::home {

namespace {

constexpr int kPhoneAiSlideMs = 250;
constexpr int kPhoneAiEdgeWidth = 16;
constexpr double kPhoneAiSwipe = 40;  // px of travel that count as a swipe
constexpr int kAiTabGlyph = 20;
constexpr int kAiTabCompactBox = 40;

// A phone-sized window packs the header tighter: the AI button is a bare 40 × 40 box there.
void installAiTabStyle() {
    static Glib::RefPtr<Gtk::CssProvider> provider;
    if (provider) {
        return;
    }
    provider = Gtk::CssProvider::create();
    provider->load_from_data(
        "button#home-header-ai-button.kv-ai-tab-compact { padding: 0; min-width: 0; "
        "min-height: 0; }\n");
    if (auto screen = Gdk::Screen::get_default()) {
        Gtk::StyleContext::add_provider_for_screen(screen, provider,
                                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    }
}

}  // namespace

void HomeScreen::buildPhoneAi() {
    // The chat bubble filled with the glass gradient, the same glyph in every theme.
    installAiTabStyle();
    auto* glyph = Gtk::make_managed<design::RurorIcon>(design::AppIcon::chat, kAiTabGlyph);
    glyph->set_name("home-header-ai-glyph");
    aiButton_.add(*glyph);
    glyph->show();
    aiButton_.set_relief(Gtk::RELIEF_NONE);
    aiButton_.get_style_context()->add_class("flat");
    aiButton_.set_tooltip_text("AI chat — drag in from the right edge");
    aiButton_.set_name("home-header-ai-button");
    aiButton_.set_no_show_all(true);
    aiButton_.signal_clicked().connect([this] { setPhoneAiOpen(!phoneAiOpen()); });

    aiDrawer_.set_name("phone-ai-drawer");
    aiDrawer_.set_transition_type(Gtk::REVEALER_TRANSITION_TYPE_SLIDE_LEFT);
    aiDrawer_.set_halign(Gtk::ALIGN_FILL);
    aiDrawer_.set_valign(Gtk::ALIGN_FILL);
    aiDrawerBox_.get_style_context()->add_class("background");
    auto* bar = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL);
    aiClose_.set_image_from_icon_name("go-next-symbolic", Gtk::ICON_SIZE_BUTTON);
    aiClose_.set_relief(Gtk::RELIEF_NONE);
    aiClose_.set_tooltip_text("Close AI chat");
    aiClose_.set_name("phone-ai-close");
    aiClose_.signal_clicked().connect([this] { setPhoneAiOpen(false); });
    bar->pack_end(aiClose_, Gtk::PACK_SHRINK);
    aiDrawerBox_.pack_start(*bar, Gtk::PACK_SHRINK);
    aiDrawer_.add(aiDrawerBox_);
    aiDrawer_.show_all();
    aiDrawer_.set_no_show_all(true);
    aiDrawer_.hide();
    root_.add_overlay(aiDrawer_);

    // The strip along the right edge takes a drag inward; the drawer itself a drag back out.
    aiEdge_.set_name("phone-ai-edge");
    aiEdge_.set_size_request(kPhoneAiEdgeWidth, -1);
    aiEdge_.set_halign(Gtk::ALIGN_END);
    aiEdge_.set_valign(Gtk::ALIGN_FILL);
    aiEdge_.set_visible_window(false);
    aiEdge_.set_no_show_all(true);
    root_.add_overlay(aiEdge_);
    const auto swipe = [this](Gtk::Widget& on, bool open) {
        auto gesture = Gtk::GestureDrag::create(on);
        gesture->set_propagation_phase(Gtk::PHASE_BUBBLE);
        gesture->signal_drag_end().connect([this, open, g = gesture.get()](double dx, double) {
            if (open ? dx < -kPhoneAiSwipe : dx > kPhoneAiSwipe) {
                setPhoneAiOpen(open);
            }
            (void)g;
        });
        phoneAiGestures_.push_back(gesture);
    };
    swipe(aiEdge_, true);
    swipe(aiDrawerBox_, false);
}

void HomeScreen::applyPhoneAi() {
    const bool phoneList = !desktop_ && phonePage_ == "list" && aiEnabled();
    aiButton_.set_visible(phoneList);
    const bool compact = isCompactLayout(layoutWidth_, layoutHeight_);
    const int box = compact ? kAiTabCompactBox : -1;
    aiButton_.set_size_request(box, box);
    if (compact) {
        aiButton_.get_style_context()->add_class("kv-ai-tab-compact");
    } else {
        aiButton_.get_style_context()->remove_class("kv-ai-tab-compact");
    }
    aiEdge_.set_visible(phoneList && !phoneAiOpen_);
    if (desktop_ && phoneAiOpen_) {
        setPhoneAiOpen(false);  // the desktop shows the chat in its column
    }
}

void HomeScreen::setPhoneAiOpen(bool open) {
    if (open == phoneAiOpen_ || (open && (desktop_ || !aiEnabled()))) {
        return;
    }
    if (open) {
        if (!chatContent_ && host_.chatPanel) {
            chatContent_ = host_.chatPanel();
        }
        if (!chatContent_) {
            return;  // no panel in this build: nothing to show
        }
        if (chatContent_->get_parent() == &chatColumn_) {
            chatColumn_.remove(*chatContent_);
        }
        if (chatContent_->get_parent() == nullptr) {
            aiDrawerBox_.pack_start(*chatContent_, Gtk::PACK_EXPAND_WIDGET);
            chatContent_->show_all();
        }
    }
    phoneAiOpen_ = open;
    phoneAiHide_.disconnect();
    const bool reduced = design::ThemeRuntime::reducedMotion();
    aiDrawer_.set_transition_duration(reduced ? 0 : kPhoneAiSlideMs);
    if (open) {
        aiDrawer_.show();
        aiDrawer_.set_reveal_child(true);
    } else {
        aiDrawer_.set_reveal_child(false);
        if (host_.chatClosed) {
            host_.chatClosed();
        }
        // Hidden once it has slid out, so nothing of it stays over the list.
        phoneAiHide_ = Glib::signal_timeout().connect(
            [this] {
                if (!phoneAiOpen_) {
                    aiDrawer_.hide();
                }
                return false;
            },
            reduced ? 1 : kPhoneAiSlideMs + 20);
    }
    applyPhoneAi();
}

void HomeScreen::takeChatBack() {
    // The desktop's column shows the panel the phone drawer had.
    if (chatContent_ && chatContent_->get_parent() == &aiDrawerBox_) {
        aiDrawerBox_.remove(*chatContent_);
        chatColumn_.pack_start(*chatContent_, Gtk::PACK_EXPAND_WIDGET);
        chatContent_->show_all();
    }
}

}  // namespace kestrova::home
