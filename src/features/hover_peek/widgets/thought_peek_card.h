// The peek card of a referenced note: its folder's colour bar and title, the folder name and age,
// and the first lines of its text, from `thoughtPeekProvider`. Until the data arrive it shows the
// reference's own title; a note that is gone (or hidden) reads "Note not found".
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <optional>
#include <string>

#include "core/state/provider_container.h"
#include "core/state/provider_subscription.h"
#include "features/hover_peek/services/thought_peek.h"

namespace kestrova::peek {

class ThoughtPeekCard : public Gtk::Box {
  public:
    ThoughtPeekCard(ProviderContainer& container, std::string thoughtRef, std::string fallbackTitle,
                    int width = 320);

    std::string titleText() const { return title_.get_text(); }
    std::string metaText() const { return meta_.is_visible() ? meta_.get_text() : ""; }
    std::string previewText() const { return preview_.is_visible() ? preview_.get_text() : ""; }
    // The provider has answered (with a note or with none).
    bool loaded() const { return loaded_; }

  private:
    void render(const std::optional<ThoughtPeekData>* data, bool finished);

    std::string fallbackTitle_;
    bool loaded_ = false;
    Gtk::Box titleLine_{Gtk::ORIENTATION_HORIZONTAL, 8};
    Gtk::Box bar_;
    Gtk::Label title_;
    Gtk::Label meta_;
    Gtk::Label preview_;
    ProviderSubscription subscription_;
};

}  // namespace kestrova::peek
