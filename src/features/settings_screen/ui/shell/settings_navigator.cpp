/*
 * Keeps its own list of page pointers beside the children of the Gtk::Stack, because the order of
 * opening decides what back means. Opening adds a child and slides to it; going back slides to the
 * page below and parks the one left behind until a one-shot timer removes it. The free functions
 * climb the widget tree to the nearest navigator, so a page needs no pointer to the one that holds
 * it.
 */
#include "features/settings_screen/ui/shell/settings_navigator.h"

#include <glibmm/main.h>

#include <algorithm>

namespace kestrova::settings {

namespace {

constexpr guint kSlideMs = 180;

}  // namespace

SettingsNavigator::SettingsNavigator(Gtk::Widget& root) {
    set_name("settings-navigator");
    // The settings stand on the app's backdrop and the theme's picture.
    get_style_context()->add_class("app-gradient-background");
    set_transition_type(Gtk::STACK_TRANSITION_TYPE_SLIDE_LEFT_RIGHT);
    set_transition_duration(kSlideMs);
    set_hhomogeneous(false);
    set_vhomogeneous(false);
    add(*Gtk::manage(&root));
    root.show();
    pages_.push_back(&root);
    set_visible_child(root);
}

SettingsNavigator::~SettingsNavigator() {
    // The timer's lambda holds `this`, so a timer still pending here would otherwise run on a
    // destroyed navigator.
    cleanup_.disconnect();
}

void SettingsNavigator::push(std::unique_ptr<Gtk::Widget> page) {
    Gtk::Widget* raw = Gtk::manage(page.release());
    add(*raw);
    raw->show();
    pages_.push_back(raw);
    set_visible_child(*raw);
}

void SettingsNavigator::pop() {
    if (!canPop()) {
        return;
    }
    Gtk::Widget* leaving = pages_.back();
    pages_.pop_back();
    set_visible_child(*pages_.back());
    leaving_.push_back(leaving);
    // One timer serves a whole batch: popToRoot from depth 4 parks three pages, and the single run
    // after 200 ms (180 of slide plus 20) removes all three. Removing a page at once would cut its
    // slide short and destroy the button whose click is still being handled.
    if (!cleanup_.connected()) {
        cleanup_ = Glib::signal_timeout().connect(
            [this] {
                dropPopped();
                return false;
            },
            kSlideMs + 20);
    }
}

void SettingsNavigator::popToRoot() {
    while (canPop()) {
        pop();
    }
}

void SettingsNavigator::dropPopped() {
    for (Gtk::Widget* page : leaving_) {
        remove(*page);  // managed: removing it destroys it
    }
    leaving_.clear();
}

SettingsNavigator* SettingsNavigator::of(Gtk::Widget& widget) {
    // The walk starts at the widget itself and stops at the first match, so with nested navigators
    // the innermost one wins.
    for (Gtk::Widget* w = &widget; w != nullptr; w = w->get_parent()) {
        if (auto* navigator = dynamic_cast<SettingsNavigator*>(w)) {
            return navigator;
        }
    }
    return nullptr;
}

bool pushSettingsPage(Gtk::Widget& context, std::unique_ptr<Gtk::Widget> page) {
    SettingsNavigator* navigator = SettingsNavigator::of(context);
    if (navigator == nullptr || !page) {
        return false;
    }
    navigator->push(std::move(page));
    return true;
}

void settingsPageBack(Gtk::Widget& page, const std::function<void()>& fallback) {
    SettingsNavigator* navigator = SettingsNavigator::of(page);
    if (navigator != nullptr && navigator->canPop()) {
        navigator->pop();
    } else if (fallback) {
        fallback();
    }
}

}  // namespace kestrova::settings
