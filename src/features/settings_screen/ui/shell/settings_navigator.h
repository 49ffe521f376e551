// The page stack the settings pages open on. The drawer has one of its own, so every page opened
// from it opens inside it; the full settings page has one too. `pushSettingsPage` finds the
// nearest navigator above a widget.
#pragma once

#include <gtkmm/stack.h>

#include <functional>
#include <memory>
#include <vector>

namespace kestrova::settings {

class SettingsNavigator : public Gtk::Stack {
  public:
    // `root` is the first page, managed by the navigator.
    explicit SettingsNavigator(Gtk::Widget& root);
    ~SettingsNavigator() override;

    void push(std::unique_ptr<Gtk::Widget> page);
    bool canPop() const { return pages_.size() > 1; }
    // Removes the top page (deferred, so a page's own back button can call it).
    void pop();
    // Back to the root page.
    void popToRoot();
    int depth() const { return static_cast<int>(pages_.size()); }
    Gtk::Widget& top() const { return *pages_.back(); }

    // The nearest navigator above `widget` (itself included); null when there is none.
    static SettingsNavigator* of(Gtk::Widget& widget);

  private:
    void dropPopped();

    std::vector<Gtk::Widget*> pages_;  // managed by the stack
    std::vector<Gtk::Widget*> leaving_;
    sigc::connection cleanup_;
};

// Pushes `page` on the nearest settings navigator of `context`; false (and nothing shown) when
// the widget sits in none. Does not wait for the page to close.
bool pushSettingsPage(Gtk::Widget& context, std::unique_ptr<Gtk::Widget> page);

// The back rule of every settings sub-page: close the page when its navigator can go back,
// otherwise `fallback` (the route "settings").
void settingsPageBack(Gtk::Widget& page, const std::function<void()>& fallback);

}  // namespace kestrova::settings
