// The corner controls of a code block: the language chip with its menu ("Auto", "Plain text",
// then every listed language) and the copy button. It owns the block's language state
// (detection after a pause) and sends only requests through its actions; the editor view
// embeds it in the block's top-right corner and re-colours the text when the language changes.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/menu.h>
#include <gtkmm/menubutton.h>
#include <gtkmm/radiomenuitem.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/async/timer.h"
#include "features/thought_editor/code/logic/code_block_chrome_look.h"
#include "features/thought_editor/code/logic/code_block_language_state.h"

namespace kestrova::thought_editor::code {

class CodeBlockChrome : public Gtk::Box {
  public:
    struct Actions {
        // Stores the block's language: a listed id, "plain", or none for automatic.
        std::function<void(std::optional<std::string>)> setLanguage;
        // Puts plain text on the clipboard; the editor's writer (which knows locked notes).
        std::function<void(const std::string&)> copyText;
        // The application's "Copied" feedback, anchored on the block.
        std::function<void()> showCopyFeedback;
        // The effective language changed through detection: re-colour the text.
        std::function<void()> languageChanged;
    };

    // Without a detection, the process-wide highlighter detects.
    explicit CodeBlockChrome(Actions actions, DetectionJobFactory detection = nullptr);
    ~CodeBlockChrome() override;

    void setLook(const CodeBlockChromeLook& look);

    // The block as it stands now (stored "codeLanguage" and its text); gives the language to
    // colour with. Call on every change of the block.
    std::optional<std::string> update(const std::optional<std::string>& storedLanguage,
                                      const std::string& text);
    std::optional<std::string> effectiveLanguage() const;

    // What choosing a menu entry does ("__auto__", "plain" or a language id).
    void chooseMenuValue(const std::string& value);
    // The copy button: nothing for blank text, else the whole text untrimmed.
    void copy();

    std::string chipLabel() const { return label_.get_text(); }
    bool showsCopied() const { return copied_; }
    Gtk::Menu& menu() { return menu_; }
    // The menu value marked as current.
    std::string markedMenuValue() const;

  private:
    void refreshChip();
    void buildMenu();
    void markStoredLanguage();
    void setCopied(bool copied);

    Actions actions_;
    CodeBlockLanguageState state_;
    std::optional<std::string> stored_;
    std::string text_;
    bool copied_ = false;
    bool syncingMenu_ = false;
    Timer copyFeedback_;

    Gtk::MenuButton chip_;
    Gtk::Label label_;
    Gtk::Menu menu_;
    std::vector<std::pair<std::string, Gtk::RadioMenuItem*>> entries_;
    Gtk::Button copyButton_;
    Gtk::Image copyIcon_;
    Glib::RefPtr<Gtk::CssProvider> css_;
    CodeBlockChromeLook look_;
};

}  // namespace kestrova::thought_editor::code
