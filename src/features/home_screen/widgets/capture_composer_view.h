// What the home screen needs of the capture box it places under the note list: the box itself
// is built by the composer feature (through HomeHost::composerFactory) over the screen's
// capture session.
#pragma once

#include <gtkmm/box.h>

#include <functional>
#include <memory>

namespace kestrova::home {

class HomeCaptureSession;

class CaptureComposerView : public Gtk::Box {
  public:
    using Gtk::Box::Box;
    // The capture field takes the keyboard focus.
    virtual void focusCapture() = 0;
    // Embedded in the desktop list column, or the full phone placement.
    virtual void setEmbedded(bool embedded) = 0;
};

struct ComposerHooks {
    bool embedded = true;
    std::function<void()> newFolder;
};

using ComposerFactory = std::function<std::unique_ptr<CaptureComposerView>(
    HomeCaptureSession& session, ComposerHooks hooks)>;

}  // namespace kestrova::home
