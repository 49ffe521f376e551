/*
 * Draws the setup wizard from a screen description and reports presses through the host's actions.
 * show() throws away the old widgets and builds the view the screen names, so nothing on display
 * is edited in place; a host answers an action by showing another screen. Because widgets do not
 * survive a rebuild, the keyboard focus is noted as a model id or a button label before it and
 * looked up again after it. The radio cards of the model view are also listed in cards_, which the
 * focus code and the arrow keys share.
 */
#include "features/ai/runtime/widgets/model_status_widgets.h"

namespace kestrova::ai {
namespace {

constexpr const char* kCloudModelName = "GPT-6 Sarvo";

// A body row: a symbolic icon and its text.
Gtk::Box* iconRow(const std::string& icon, const std::string& text) {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
    auto* image = Gtk::make_managed<Gtk::Image>();
    image->set_from_icon_name(icon, Gtk::ICON_SIZE_BUTTON);
    image->set_valign(Gtk::ALIGN_START);
    row->pack_start(*image, Gtk::PACK_SHRINK);
    row->pack_start(*modelTextLabel(text), Gtk::PACK_EXPAND_WIDGET);
    return row;
}

// A pressable card naming one way AI runs, with its tag.
Gtk::Button* modeCard(const std::string& icon, const std::string& title, const std::string& body,
                      const std::string& tag, const std::function<void()>& action) {
    auto* button = Gtk::make_managed<Gtk::Button>();
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
    auto* top = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    auto* image = Gtk::make_managed<Gtk::Image>();
    image->set_from_icon_name(icon, Gtk::ICON_SIZE_LARGE_TOOLBAR);
    top->pack_start(*image, Gtk::PACK_SHRINK);
    top->pack_start(*modelBoldLabel(title), Gtk::PACK_EXPAND_WIDGET);
    auto* pill = Gtk::make_managed<Gtk::Label>(tag);
    pill->get_style_context()->add_class("dim-label");
    top->pack_end(*pill, Gtk::PACK_SHRINK);
    box->pack_start(*top, Gtk::PACK_SHRINK);
    box->pack_start(*modelTextLabel(body), Gtk::PACK_SHRINK);
    box->set_border_width(6);
    button->add(*box);
    // The handler takes its own copy, since the parameter is a reference that ends with this call.
    // With an empty function the press does nothing.
    button->signal_clicked().connect([action] {
        if (action) {
            action();
        }
    });
    return button;
}

// Steps behind are filled, the current one is a bar and those ahead are open: 2 gives "● ━ ○ " and
// 1 gives "━ ○ ○ ". A value above 3 gives three filled dots.
std::string stepDots(int current) {
    std::string text;
    for (int i = 1; i <= 3; ++i) {
        text += i == current ? "━ " : (i < current ? "● " : "○ ");
    }
    return text;
}

}  // namespace

LocalAiSetupWizardCard::LocalAiSetupWizardCard(Actions actions)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 14), actions_(std::move(actions)) {
    set_name("local-ai-setup-wizard");
    set_border_width(20);
    set_size_request(460, -1);
}

// A call queued by choose() may still be waiting in the main loop. It holds its own copy of the
// pointer and checks the flag before it touches the card.
LocalAiSetupWizardCard::~LocalAiSetupWizardCard() {
    *alive_ = false;
}

// Appends the button below what is already there, so the order of calls is the order on screen.
// The button is returned for callers that go on to change its relief, image or sensitivity.
Gtk::Button* LocalAiSetupWizardCard::addButton(const std::string& label,
                                               const std::function<void()>& action, bool filled) {
    auto* button = Gtk::make_managed<Gtk::Button>(label);
    if (filled) {
        button->get_style_context()->add_class("suggested-action");
    }
    button->signal_clicked().connect([action] {
        if (action) {
            action();
        }
    });
    pack_start(*button, Gtk::PACK_SHRINK);
    return button;
}

void LocalAiSetupWizardCard::show(const SetupWizardScreen& screen) {
    // Hosts show the screen again on every download tick: an unchanged one keeps its widgets,
    // and with them the keyboard and a press under way.
    if (shown_ && *shown_ == screen) {
        return;
    }
    shown_ = screen;
    // The focus has to be read while the old widgets still exist. It also looks through cards_,
    // which is cleared only afterwards, before the buttons it points to are deleted.
    const FocusPlace focus = focusPlace();
    cards_.clear();
    // In gtkmm 3, remove() takes a managed child out of the box without freeing it; the delete
    // does that, along with the managed widgets inside the child.
    for (auto* child : get_children()) {
        remove(*child);
        delete child;
    }
    if (screen.pausedNotice) {
        auto* notice = modelTextLabel(*screen.pausedNotice);
        notice->get_style_context()->add_class("warning");
        pack_start(*notice, Gtk::PACK_SHRINK);
    }
    pack_start(*modelBoldLabel(screen.title), Gtk::PACK_SHRINK);
    // The dots are left out for a screen that carries no step.
    if (screen.stepDot) {
        auto* dots = Gtk::make_managed<Gtk::Label>(stepDots(*screen.stepDot));
        dots->set_xalign(0);
        pack_start(*dots, Gtk::PACK_SHRINK);
    }
    switch (screen.view) {
        case SetupView::cloudOnly:
            pack_start(*modeCard("weather-clear-night-symbolic", kCloudModelName,
                                 "Nothing to download, ready right now. Your chat is sent to "
                                 "OpenAI to be answered.",
                                 "Ready", actions_.chooseCloud),
                       Gtk::PACK_SHRINK);
            pack_start(*modelTextLabel("On-device AI is not available in this build."),
                       Gtk::PACK_SHRINK);
            break;
        case SetupView::unavailable:
            pack_start(*modelTextLabel(screen.errorText.value_or(
                           "This device does not currently support the on-device chat runtime.")),
                       Gtk::PACK_SHRINK);
            break;
        case SetupView::checking: {
            auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
            auto* spinner = Gtk::make_managed<Gtk::Spinner>();
            spinner->start();
            row->pack_start(*spinner, Gtk::PACK_SHRINK);
            row->pack_start(*modelTextLabel("Looking at what this device already has installed."),
                            Gtk::PACK_EXPAND_WIDGET);
            pack_start(*row, Gtk::PACK_SHRINK);
            break;
        }
        case SetupView::localIntro:
        case SetupView::twoWayIntro:
            addIntro(screen);
            break;
        case SetupView::model:
            addModelView(screen);
            break;
        case SetupView::download:
            addDownloadView(screen);
            break;
        case SetupView::ready:
            addReadyView(screen);
            break;
    }
    // New GTK 3 widgets start hidden, so they are shown before one of them is given the focus.
    show_all();
    restoreFocus(focus);
}

// Describes the focused widget in terms that outlast a rebuild: the model id for a card, the label
// for another button. The result is empty when the focus is outside this widget, so that show()
// does not pull it in from elsewhere in the window.
LocalAiSetupWizardCard::FocusPlace LocalAiSetupWizardCard::focusPlace() {
    FocusPlace place;
    auto* window = dynamic_cast<Gtk::Window*>(get_toplevel());
    Gtk::Widget* focused = window != nullptr ? window->get_focus() : nullptr;
    if (focused == nullptr || !focused->is_ancestor(*this)) {
        return place;
    }
    // Cards are looked up first because a radio card is a Gtk::Button too and would otherwise be
    // taken for a labelled one.
    for (const auto& card : cards_) {
        if (card.button == focused) {
            place.modelId = card.modelId;
            return place;
        }
    }
    // A button built around an icon or a box has an empty label, which restoreFocus() turns away;
    // its focus is not brought back.
    if (auto* button = dynamic_cast<Gtk::Button*>(focused)) {
        place.label = button->get_label();
    }
    return place;
}

// Puts the focus on the new counterpart of the noted widget. If that card is gone or cannot be
// pressed now, or no button has the label, the focus is left as it is. A place holds an id or a
// label, not both, so a missing card does not lead to the label search.
void LocalAiSetupWizardCard::restoreFocus(const FocusPlace& place) {
    if (place.modelId) {
        for (const auto& card : cards_) {
            if (card.modelId == *place.modelId && card.button->get_sensitive()) {
                card.button->grab_focus();
                return;
            }
        }
    }
    if (!place.label || place.label->empty()) {
        return;
    }
    // A std::function, since a lambda held in auto could not name itself for the recursion. The
    // search goes depth first and ends at the first pressable button with the label.
    std::function<bool(Gtk::Widget&)> focusLabelled = [&](Gtk::Widget& widget) {
        if (auto* button = dynamic_cast<Gtk::Button*>(&widget);
            button != nullptr && button->get_label() == *place.label && button->get_sensitive()) {
            button->grab_focus();
            return true;
        }
        if (auto* container = dynamic_cast<Gtk::Container*>(&widget)) {
            for (auto* child : container->get_children()) {
                if (focusLabelled(*child)) {
                    return true;
                }
            }
        }
        return false;
    };
    focusLabelled(*this);
}

// The action waits for an idle turn of the main loop. It can make the host show another screen,
// which deletes the cards, and the radio button that was clicked is still inside its signal at
// this point.
void LocalAiSetupWizardCard::choose(const std::string& modelId) {
    Glib::signal_idle().connect_once([this, alive = alive_, modelId] {
        if (*alive && actions_.chooseModel) {
            actions_.chooseModel(modelId);
        }
    });
}

// Arrow keys move to the next card that can be pressed and choose it, wrapping at both ends. Up
// and Left go back, Down and Right go forward; other keys return false and are handled as usual.
bool LocalAiSetupWizardCard::moveBetweenCards(GdkEventKey* event, std::size_t from) {
    int step = 0;
    switch (event->keyval) {
        case GDK_KEY_Up:
        case GDK_KEY_KP_Up:
        case GDK_KEY_Left:
        case GDK_KEY_KP_Left:
            step = -1;
            break;
        case GDK_KEY_Down:
        case GDK_KEY_KP_Down:
        case GDK_KEY_Right:
        case GDK_KEY_KP_Right:
            step = 1;
            break;
        default:
            return false;
    }
    const auto count = static_cast<std::ptrdiff_t>(cards_.size());
    // Starts at 1 and ends before count, so the other cards are tried once each and the starting
    // one is not. With a single card the loop does not run.
    for (std::ptrdiff_t i = 1; i < count; ++i) {
        // The remainder of a negative number is negative in C++, hence the added count. With 3
        // cards, Up from card 0 gives -1 % 3 = -1, then (-1 + 3) % 3 = 2, the last card; Down from
        // card 2 gives 3 % 3 = 0.
        const auto at = ((static_cast<std::ptrdiff_t>(from) + step * i) % count + count) % count;
        Gtk::RadioButton* next = cards_[static_cast<std::size_t>(at)].button;
        if (next->get_sensitive()) {
            next->grab_focus();
            next->set_active(true);  // its "clicked" chooses it, as a press does
            break;
        }
    }
    // An arrow key counts as handled even when no other card could take the focus, so GTK's own
    // arrow handling for radio groups does not act on it as well.
    return true;
}

// In the two-way intro the two mode cards are themselves the choice, so it returns without a
// button. The local intro offers one way, told in three rows and taken with the button at the end.
void LocalAiSetupWizardCard::addIntro(const SetupWizardScreen& screen) {
    const auto model = chatModelForId(screen.shownModelId);
    const std::string& name = model.displayName;
    const std::string size = formatModelBytes(model.fileSizeBytes);
    if (screen.view == SetupView::twoWayIntro) {
        pack_start(*modeCard("changes-prevent-symbolic", "On this device",
                             name + " runs privately and offline. One " + size +
                                 " download to start, and your chats are never sent anywhere to "
                                 "be answered.",
                             "Private", actions_.chooseLocal),
                   Gtk::PACK_SHRINK);
        pack_start(*modeCard("weather-clear-night-symbolic", kCloudModelName,
                             "Nothing to download. Your chat is sent to OpenAI to be answered, so "
                             "it needs a connection.",
                             "Cloud", actions_.chooseCloud),
                   Gtk::PACK_SHRINK);
        if (screen.partialNote) {
            pack_start(*modelTextLabel(*screen.partialNote), Gtk::PACK_SHRINK);
        }
        return;
    }
    pack_start(*iconRow("changes-prevent-symbolic",
                        name + " runs on this device. Your notes are never sent anywhere to be "
                               "answered."),
               Gtk::PACK_SHRINK);
    pack_start(*iconRow("folder-download-symbolic",
                        "One " + size +
                            " download to start, best made on Wi-Fi. Then chat works "
                            "offline."),
               Gtk::PACK_SHRINK);
    pack_start(*iconRow("media-playback-start-symbolic",
                        "You can keep using Kestrova while it downloads."),
               Gtk::PACK_SHRINK);
    if (screen.partialNote) {
        pack_start(*modelTextLabel(*screen.partialNote), Gtk::PACK_SHRINK);
    }
    addButton("Choose local AI", actions_.chooseLocal, true);
}

void LocalAiSetupWizardCard::addModelView(const SetupWizardScreen& screen) {
    pack_start(*modelTextLabel("More capable options can answer better and need more room. We have "
                               "sized these downloads against this device."),
               Gtk::PACK_SHRINK);
    // One group, plus a hidden member so that no card is marked when none is selected.
    noSelection_.set_active(true);
    Gtk::RadioButton::Group group = noSelection_.get_group();
    for (const auto& card : screen.cards) {
        auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
        auto* button = Gtk::make_managed<Gtk::RadioButton>(group);
        auto* body = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
        body->pack_start(*modelBoldLabel(card.name + "  ·  " + card.tag), Gtk::PACK_SHRINK);
        if (card.poweredBy) {
            body->pack_start(*modelTextLabel(*card.poweredBy), Gtk::PACK_SHRINK);
        }
        body->pack_start(*modelTextLabel(card.detail), Gtk::PACK_SHRINK);
        body->pack_start(*modelTextLabel(card.inputs), Gtk::PACK_SHRINK);
        button->add(*body);
        // The mark is set before the clicked handler is connected: set_active() emits "clicked",
        // and a rebuild would otherwise choose the model again by itself.
        if (card.selected) {
            button->set_active(true);
        }
        button->set_sensitive(card.selectable);
        const std::string id = card.modelId;
        // The size before the push is this card's own position, which moveBetweenCards() gets as
        // its starting point. Cards that cannot be pressed are listed too, so positions match the
        // order on screen.
        const std::size_t index = cards_.size();
        cards_.push_back({button, id});
        // The group "clicks" the card it switches off too: only the card marked is chosen (a
        // press of the marked card as well, since the chat may not have it yet).
        button->signal_clicked().connect([this, button, id] {
            if (button->get_active()) {
                choose(id);
            }
        });
        // The false connects this ahead of GTK's default handler, which would otherwise move
        // through the radio group first.
        button->signal_key_press_event().connect(
            [this, index](GdkEventKey* event) { return moveBetweenCards(event, index); }, false);
        // Tab reaches every card, not only the group's marked one, so Space or Enter can choose
        // it; from a card it goes on to the next widget.
        button->signal_focus().connect(
            [button](Gtk::DirectionType direction) {
                if ((direction == Gtk::DIR_TAB_FORWARD || direction == Gtk::DIR_TAB_BACKWARD) &&
                    !button->has_focus()) {
                    button->grab_focus();
                    return true;
                }
                return false;
            },
            false);
        row->pack_start(*button, Gtk::PACK_EXPAND_WIDGET);
        // The bin needs an installed model and a host that can delete, so its handler calls the
        // action without another check. It sits beside the radio button, not in it, so pressing it
        // does not choose the card.
        if (card.installed && actions_.deleteModel) {
            auto* bin = Gtk::make_managed<Gtk::Button>();
            bin->set_image_from_icon_name("user-trash-symbolic");
            bin->set_relief(Gtk::RELIEF_NONE);
            bin->set_tooltip_text("Delete " + card.name);
            bin->set_valign(Gtk::ALIGN_START);
            bin->signal_clicked().connect([this, id] { actions_.deleteModel(id); });
            row->pack_end(*bin, Gtk::PACK_SHRINK);
        }
        pack_start(*row, Gtk::PACK_SHRINK);
    }
    if (screen.errorText) {
        auto* error = modelTextLabel(*screen.errorText);
        error->get_style_context()->add_class("error");
        pack_start(*error, Gtk::PACK_SHRINK);
    }
    if (screen.partialNote) {
        pack_start(*modelTextLabel(*screen.partialNote), Gtk::PACK_SHRINK);
    }
    if (screen.networkNote) {
        pack_start(*modelTextLabel(*screen.networkNote), Gtk::PACK_SHRINK);
    }
    // Label and sensitivity both come from the screen; this view does not work out whether a
    // download can start.
    addButton(screen.buttonLabel, actions_.download, true)->set_sensitive(screen.buttonEnabled);
    addButton("Back", actions_.back, false)->set_relief(Gtk::RELIEF_NONE);
}

void LocalAiSetupWizardCard::addDownloadView(const SetupWizardScreen& screen) {
    auto* top = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    top->pack_start(*modelTextLabel(screen.progressText), Gtk::PACK_EXPAND_WIDGET);
    if (screen.percentText) {
        auto* percent = modelBoldLabel(*screen.percentText);
        percent->get_style_context()->add_class("numeric");
        top->pack_end(*percent, Gtk::PACK_SHRINK);
    }
    pack_start(*top, Gtk::PACK_SHRINK);
    auto* bar = Gtk::make_managed<Gtk::ProgressBar>();
    if (screen.fraction) {
        bar->set_fraction(*screen.fraction);
    } else {
        bar->pulse();  // verifying: no value
    }
    pack_start(*bar, Gtk::PACK_SHRINK);
    const char* icons[] = {"object-select-symbolic", "user-available-symbolic"};
    for (std::size_t i = 0; i < screen.notes.size(); ++i) {
        // The first note gets the first icon and the later ones share the second: index 0 stays 0,
        // while 1 and 2 both give 1.
        pack_start(*iconRow(icons[std::min<std::size_t>(i, 1)], screen.notes[i]), Gtk::PACK_SHRINK);
    }
    for (const auto& choice : screen.chatChoices) {
        // Copied out because the handler outlives the screen reference, which is good only for
        // this call.
        const std::string id = choice.modelId;
        addButton(
            choice.label,
            [this, id] {
                if (actions_.chooseModel) {
                    actions_.chooseModel(id);
                }
            },
            choice.filled);
    }
    // This button and the two below need both the screen's offer and an action from the host;
    // without the second they would be there and do nothing.
    if (screen.offerCloudChat && actions_.chooseCloud) {
        auto* cloud =
            addButton(std::string("Chat with ") + kCloudModelName, actions_.chooseCloud, false);
        cloud->set_image_from_icon_name("weather-overcast-symbolic");
        // GTK 3 may leave out the image of a button that also has a label, depending on the user's
        // settings; this shows it regardless.
        cloud->set_always_show_image(true);
    }
    if (screen.offerAllModels && actions_.openChatSettings) {
        addButton("See all AI models", actions_.openChatSettings, false)
            ->set_relief(Gtk::RELIEF_NONE);
    }
    if (screen.offerCancel && actions_.cancelDownload) {
        addButton("Cancel download", actions_.cancelDownload, false)->set_relief(Gtk::RELIEF_NONE);
    }
}

// Notes come first, then one button for each chat choice, with the filled ones highlighted. An
// empty list simply adds nothing, so this view can be as short as its title.
void LocalAiSetupWizardCard::addReadyView(const SetupWizardScreen& screen) {
    for (const auto& note : screen.notes) {
        pack_start(*modelTextLabel(note), Gtk::PACK_SHRINK);
    }
    for (const auto& choice : screen.chatChoices) {
        const std::string id = choice.modelId;
        addButton(
            choice.label,
            [this, id] {
                if (actions_.chooseModel) {
                    actions_.chooseModel(id);
                }
            },
            choice.filled);
    }
    if (screen.offerChatSettings && actions_.openChatSettings) {
        addButton("Open chat settings", actions_.openChatSettings, false)
            ->set_relief(Gtk::RELIEF_NONE);
    }
}

}  // namespace kestrova::ai
