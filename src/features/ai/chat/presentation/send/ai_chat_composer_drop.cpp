#include "features/ai/chat/presentation/send/ai_chat_composer_drop.h"

#include <glibmm/convert.h>
#include <gtkmm/selectiondata.h>
#include <gtkmm/targetentry.h>

#include "notes/logic/note_drag_ids.h"

namespace kestrova::ai {
namespace {

constexpr const char* kUriList = "text/uri-list";

constexpr const char* kImageTypes[] = {"image/png",  "image/jpeg", "image/heic", "image/heif",
                                       "image/tiff", "image/webp", "image/gif",  "image/bmp"};

// Notes first, then files (their names and sizes are known before reading), then image data.
std::vector<Gtk::TargetEntry> composerTargets() {
    std::vector<Gtk::TargetEntry> targets = {
        Gtk::TargetEntry(notes::kNoteDragTarget, Gtk::TARGET_SAME_APP, 0),
        Gtk::TargetEntry(kUriList, Gtk::TargetFlags(0), 1)};
    for (const char* type : kImageTypes) {
        targets.emplace_back(type, Gtk::TargetFlags(0), 2);
    }
    return targets;
}

// The offered target this composer takes, notes first; empty when none.
std::string acceptedTarget(Gtk::Widget& target, const Glib::RefPtr<Gdk::DragContext>& context) {
    return target.drag_dest_find_target(context);
}

std::vector<std::string> localPaths(const Gtk::SelectionData& selection) {
    std::vector<std::string> paths;
    for (const Glib::ustring& uri : selection.get_uris()) {
        try {
            paths.push_back(Glib::filename_from_uri(uri));
        } catch (const Glib::Error&) {
            // Not a local file (a web address dragged from a browser): nothing to read.
        }
    }
    return paths;
}

}  // namespace

AiChatComposerDrop::AiChatComposerDrop(Gtk::Widget& target, AiChatComposerDropHandlers handlers)
    : target_(target), handlers_(std::move(handlers)) {
    // Motion and highlight only: the drop is taken here, so its finish never deletes the source.
    target_.drag_dest_set(composerTargets(), Gtk::DEST_DEFAULT_MOTION | Gtk::DEST_DEFAULT_HIGHLIGHT,
                          Gdk::ACTION_COPY | Gdk::ACTION_MOVE);
    connections_.push_back(target_.signal_drag_motion().connect(
        [this](const Glib::RefPtr<Gdk::DragContext>& context, int, int, guint) {
            setHover(!acceptedTarget(target_, context).empty());
            return false;
        },
        false));
    connections_.push_back(target_.signal_drag_leave().connect(
        [this](const Glib::RefPtr<Gdk::DragContext>&, guint) { setHover(false); }));
    connections_.push_back(target_.signal_drag_drop().connect(
        [this](const Glib::RefPtr<Gdk::DragContext>& context, int, int, guint time) {
            setHover(false);
            const std::string wanted = acceptedTarget(target_, context);
            if (wanted.empty()) {
                context->drag_finish(false, false, time);
                return true;
            }
            target_.drag_get_data(context, wanted, time);
            return true;
        },
        false));
    connections_.push_back(target_.signal_drag_data_received().connect(
        [this](const Glib::RefPtr<Gdk::DragContext>& context, int, int,
               const Gtk::SelectionData& selection, guint, guint time) {
            bool taken = false;
            if (selection.get_target() == notes::kNoteDragTarget && selection.get_length() > 0) {
                std::vector<std::int64_t> ids =
                    notes::decodeNoteDragIds(selection.get_data_as_string());
                if (!ids.empty() && handlers_.notes) {
                    handlers_.notes(std::move(ids));
                    taken = true;
                }
            } else if (selection.get_target() == kUriList) {
                std::vector<std::string> paths = localPaths(selection);
                if (!paths.empty() && handlers_.files) {
                    handlers_.files(std::move(paths));
                    taken = true;
                }
            } else if (selection.get_length() > 0 && handlers_.image) {
                const guint8* data = selection.get_data();
                handlers_.image("Dropped image",
                                std::vector<std::uint8_t>(data, data + selection.get_length()));
                taken = true;
            }
            context->drag_finish(taken, false, time);
        }));
}

AiChatComposerDrop::~AiChatComposerDrop() {
    for (sigc::connection& c : connections_) {
        c.disconnect();
    }
    target_.drag_dest_unset();
}

void AiChatComposerDrop::setHover(bool over) {
    if (over == over_) {
        return;
    }
    over_ = over;
    if (handlers_.hover) {
        handlers_.hover(over);
    }
}

}  // namespace kestrova::ai
