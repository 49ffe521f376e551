// What the insights screens need from the app: navigation, the toast, the app's loader and the
// embedded note editors of the twin editor. Every member may be empty (tests, or a missing part
// of the app): the screens then fall back to plain widgets or do nothing.
#pragma once

#include <gtkmm/widget.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "features/thought_editor/state/thought_editor_controller.h"

namespace kestrova::platform {
class UrlLauncher;
}

namespace kestrova::insights {

struct InsightsHost {
    // Push "insight-ingest", "insight-ingest-twin" and "/edit-thought/<id>" onto the router.
    std::function<void(std::int64_t insightId)> openIngest;
    std::function<void(std::int64_t insightId, std::int64_t sourceId)> openTwin;
    std::function<void(std::int64_t thoughtId)> openNote;
    std::function<void()> pop;
    std::function<void(Gtk::Widget& context, const std::string& message, bool isError)> toast;
    // Opens the web links in source titles.
    std::shared_ptr<platform::UrlLauncher> urls;
    // The app's loader at `size` (a spinner when not given).
    std::function<std::unique_ptr<Gtk::Widget>(int size)> loader;
    // An embedded note editor bound to `controller`; keyed by the caller. Required by the twin.
    // `sourcePane`: the source's pane, whose menu removes the note from the insight's sources.
    std::function<std::unique_ptr<Gtk::Widget>(std::int64_t thoughtId,
                                               thought_editor::ThoughtEditorController* controller,
                                               bool sourcePane)>
        embeddedEditor;
};

}  // namespace kestrova::insights
