#include "features/ai/chat/presentation/send/ai_chat_composer_drop.h"

#include <algorithm>

#include <glibmm/convert.h>
#include <gtkmm/container.h>
#include <gtkmm/selectiondata.h>
#include <gtkmm/targetentry.h>

#include "core/log/debug_log.h"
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
        } catch (const Glib::Error& error) {
            // Not a local file (a web address dragged from a browser): nothing to read.
            debugLog(std::string("Failed to open dropped item reader: ") + error.what().raw());
        }
    }
    return paths;
}

bool ours(const std::string& target) {
    if (target == notes::kNoteDragTarget || target == kUriList) {
        return true;
    }
    return std::any_of(std::begin(kImageTypes), std::end(kImageTypes),
                       [&](const char* type) { return target == type; });
}

// Notes become chat context; files and image data become images.
AiChatDropHint hintFor(const std::string& target) {
    if (!ours(target)) {
        return AiChatDropHint::none;
    }
    return target == notes::kNoteDragTarget ? AiChatDropHint::notes : AiChatDropHint::images;
}

// The drop sites below the composer (a text field), which would otherwise take every drag over
// them and refuse notes and files.
void collectDropSites(Gtk::Widget& widget, std::vector<Gtk::Widget*>& out) {
    auto* container = dynamic_cast<Gtk::Container*>(&widget);
    if (container == nullptr) {
        return;
    }
    for (Gtk::Widget* child : container->get_children()) {
        if (gtk_drag_dest_get_target_list(child->gobj()) != nullptr) {
            out.push_back(child);
        }
        collectDropSites(*child, out);
    }
}

}  // namespace

AiChatComposerDrop::AiChatComposerDrop(Gtk::Widget& target, AiChatComposerDropHandlers handlers)
    : target_(target), handlers_(std::move(handlers)) {
    attach(target_, true);
    std::vector<Gtk::Widget*> sites;
    collectDropSites(target_, sites);
    for (Gtk::Widget* site : sites) {
        attach(*site, false);
    }
}

void AiChatComposerDrop::attach(Gtk::Widget& widget, bool own) {
    if (own) {
        // Motion and highlight only: the drop is taken here, so its finish never deletes the
        // source.
        widget.drag_dest_set(composerTargets(),
                             Gtk::DEST_DEFAULT_MOTION | Gtk::DEST_DEFAULT_HIGHLIGHT,
                             Gdk::ACTION_COPY | Gdk::ACTION_MOVE);
    } else {
        // Ours first, so a file manager's drag (which also offers its paths as text) attaches
        // the files instead of typing their paths.
        Glib::RefPtr<Gtk::TargetList> before = widget.drag_dest_get_target_list();
        inner_.emplace_back(&widget, before);
        auto list = Gtk::TargetList::create(composerTargets());
        if (before) {
            // The field tells its own kinds apart by their info values: kept as they are.
            gint count = 0;
            GtkTargetEntry* table = gtk_target_table_new_from_list(before->gobj(), &count);
            for (gint i = 0; i < count; ++i) {
                gtk_target_list_add(list->gobj(), gdk_atom_intern(table[i].target, FALSE),
                                    table[i].flags, table[i].info);
            }
            gtk_target_table_free(table, count);
        }
        widget.drag_dest_set_target_list(list);
    }
    connections_.push_back(widget.signal_drag_motion().connect(
        [this, &widget, own](const Glib::RefPtr<Gdk::DragContext>& context, int, int, guint time) {
            const AiChatDropHint hint = hintFor(acceptedTarget(widget, context));
            const bool taken = hint != AiChatDropHint::none;
            setHover(&widget, hint);
            if (taken && !own) {
                // The field's own motion would look for a place to type: this drag is not text.
                context->drag_status(context->get_suggested_action(), time);
                return true;
            }
            return false;
        },
        false));
    connections_.push_back(widget.signal_drag_leave().connect(
        [this, &widget](const Glib::RefPtr<Gdk::DragContext>&, guint) {
            setHover(&widget, AiChatDropHint::none);
        }));
    connections_.push_back(widget.signal_drag_drop().connect(
        [this, &widget, own](const Glib::RefPtr<Gdk::DragContext>& context, int, int, guint time) {
            hovered_.clear();
            setHover(&widget, AiChatDropHint::none);
            const std::string wanted = acceptedTarget(widget, context);
            if (!ours(wanted)) {
                if (own) {
                    context->drag_finish(false, false, time);
                }
                return own;  // text goes on to the field's own drop
            }
            widget.drag_get_data(context, wanted, time);
            return true;
        },
        false));
    connections_.push_back(widget.signal_drag_data_received().connect(
        [this, &widget, own](const Glib::RefPtr<Gdk::DragContext>& context, int, int,
                             const Gtk::SelectionData& selection, guint,
                             guint time) { received(widget, own, context, selection, time); },
        own));
}

void AiChatComposerDrop::received(Gtk::Widget& widget, bool own,
                                  const Glib::RefPtr<Gdk::DragContext>& context,
                                  const Gtk::SelectionData& selection, guint time) {
    if (!ours(selection.get_target())) {
        return;  // the field's own kind of drop
    }
    if (!own) {
        // The field would try to type it and finish the drop as failed.
        g_signal_stop_emission_by_name(widget.gobj(), "drag-data-received");
    }
    bool taken = false;
    if (selection.get_target() == notes::kNoteDragTarget && selection.get_length() > 0) {
        std::vector<std::int64_t> ids = notes::decodeNoteDragIds(selection.get_data_as_string());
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
        // Picture data carries no file name (a file dragged in comes as a path, above).
        handlers_.image("Image", std::vector<std::uint8_t>(data, data + selection.get_length()));
        taken = true;
    }
    context->drag_finish(taken, false, time);
}

AiChatComposerDrop::~AiChatComposerDrop() {
    for (sigc::connection& c : connections_) {
        c.disconnect();
    }
    target_.drag_dest_unset();
    for (auto& [site, before] : inner_) {
        site->drag_dest_set_target_list(before);
    }
}

void AiChatComposerDrop::setHover(Gtk::Widget* site, AiChatDropHint hint) {
    // Moving onto the field, GTK tells the field first and the composer's leave comes after.
    if (hint != AiChatDropHint::none) {
        hovered_[site] = hint;
    } else {
        hovered_.erase(site);
    }
    // One drag at a time: every site it is over says the same.
    hint = hovered_.empty() ? AiChatDropHint::none : hovered_.begin()->second;
    if (hint == hint_) {
        return;
    }
    hint_ = hint;
    if (handlers_.hover) {
        handlers_.hover(hint);
    }
}

}  // namespace kestrova::ai
