#include "design/widgets/copy_feedback_port.h"

namespace kestrova::design {

namespace {

// Process-wide by design: there is one frame per application window, and views reach it
// from wherever they are.
CopyFeedbackPresenter& presenter() {
    static CopyFeedbackPresenter instance;
    return instance;
}

}  // namespace

void setCopyFeedbackPresenter(CopyFeedbackPresenter next) {
    presenter() = std::move(next);
}

void showCopiedFeedback(Gtk::Widget& source, const std::string& message,
                        std::optional<Gdk::Rectangle> anchor) {
    if (presenter()) {
        presenter()(source, message, anchor);
    }
}

}  // namespace kestrova::design
