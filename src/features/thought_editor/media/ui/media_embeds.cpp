#include "features/thought_editor/media/ui/media_embeds.h"

#include <giomm/appinfo.h>
#include <giomm/file.h>
#include <gtkmm/filechoosernative.h>
#include <gtkmm/messagedialog.h>
#include <gtkmm/window.h>

#include <fstream>
#include <iterator>

#include "core/async/task.h"
#include "core/log/debug_log.h"
#include "features/thought_editor/logic/document.h"
#include "features/thought_editor/media/ui/media_block_widgets.h"

namespace kestrova::media {

using thought_editor::BlockKind;
using thought_editor::BlockPtr;

MediaEmbeds::MediaEmbeds(MediaEmbedContext context) : context_(std::move(context)) {
    if (!context_.downloads) {
        context_.downloads = idleMediaDownloadSource();
    }
    if (!context_.pickFile) {
        context_.pickFile = &pickFileWithChooser;
    }
    if (!context_.openFile) {
        context_.openFile = [](const std::string& path) {
            try {
                Gio::AppInfo::launch_default_for_uri(Gio::File::create_for_path(path)->get_uri());
            } catch (const Glib::Error& e) {
                debugLog("Could not open an attachment", {}, e.what().raw());
            }
        };
    }
    if (!context_.confirmOpenExecutable) {
        context_.confirmOpenExecutable = [](Gtk::Widget& parent, const std::string& name) {
            auto* window = dynamic_cast<Gtk::Window*>(parent.get_toplevel());
            Gtk::MessageDialog dialog("Open \"" + name + "\"?", false, Gtk::MESSAGE_WARNING,
                                      Gtk::BUTTONS_NONE, true);
            if (window != nullptr) {
                dialog.set_transient_for(*window);
            }
            dialog.set_secondary_text(
                "This file can run as a program. Open it only if you trust where it came from.");
            dialog.add_button("Cancel", Gtk::RESPONSE_CANCEL);
            dialog.add_button("Open", Gtk::RESPONSE_ACCEPT);
            return dialog.run() == Gtk::RESPONSE_ACCEPT;
        };
    }
}

MediaEmbeds::~MediaEmbeds() {
    *alive_ = false;
}

LocalMediaStore MediaEmbeds::store() const {
    return context_.mediaFolder ? LocalMediaStore(*context_.mediaFolder) : LocalMediaStore();
}

MediaInsertionPorts MediaEmbeds::insertionPorts() const {
    MediaInsertionPorts ports;
    ports.editor = context_.editor;
    ports.assets = context_.assets;
    ports.store = store();
    ports.openNoteId = context_.openNoteId;
    ports.toast = context_.toast;
    ports.scheduleReconcile = context_.scheduleReconcile;
    return ports;
}

Gtk::Widget* MediaEmbeds::create(const BlockPtr& block) {
    switch (block->kind) {
        case BlockKind::Image:
            return Gtk::manage(new ImageBlockWidget(*this, block));
        case BlockKind::ImageRow:
            return Gtk::manage(new ImageRowWidget(*this, block));
        case BlockKind::Audio:
            return Gtk::manage(new AudioBlockWidget(*this, block));
        case BlockKind::File:
            if (block->url.empty()) {
                return nullptr;
            }
            return Gtk::manage(new FileBlockWidget(*this, block));
        default:
            return nullptr;
    }
}

bool MediaEmbeds::update(Gtk::Widget& widget, const BlockPtr& block) {
    if (auto* image = dynamic_cast<ImageBlockWidget*>(&widget);
        image && block->kind == BlockKind::Image && block->url == image->block()->url) {
        image->setBlock(block);
        return true;
    }
    return false;
}

void MediaEmbeds::pickAndInsert(Gtk::Widget& parent, bool imagesOnly) {
    context_.pickFile(parent, imagesOnly,
                      [this, alive = alive_](std::optional<PickedAttachment> picked) {
                          if (!*alive || !picked) {
                              return;
                          }
                          std::vector<PickedAttachment> files;
                          files.push_back(std::move(*picked));
                          insertFiles(std::move(files));
                      });
}

void MediaEmbeds::insertFiles(std::vector<PickedAttachment> files) {
    auto run = [](MediaInsertionPorts ports, std::vector<PickedAttachment> files) -> Task<void> {
        for (auto& file : files) {
            try {
                auto inserting = insertPickedAttachment(ports, std::move(file));
                co_await std::move(inserting);
            } catch (const std::exception& e) {
                debugLog("Could not insert an attachment", {}, e.what());
                if (ports.toast) {
                    ports.toast("Could not insert attachment at current position", true);
                }
            }
        }
    };
    spawn(run(insertionPorts(), std::move(files)), "media insertion");
}

void pickFileWithChooser(Gtk::Widget& parent, bool imagesOnly,
                         std::function<void(std::optional<PickedAttachment>)> done) {
    auto* window = dynamic_cast<Gtk::Window*>(parent.get_toplevel());
    auto chooser =
        Gtk::FileChooserNative::create(imagesOnly ? "Insert image" : "Insert attachment",
                                       Gtk::FILE_CHOOSER_ACTION_OPEN, "_Insert", "_Cancel");
    if (window != nullptr) {
        chooser->set_transient_for(*window);
    }
    if (imagesOnly) {
        auto filter = Gtk::FileFilter::create();
        filter->set_name("Images");
        filter->add_pixbuf_formats();
        chooser->add_filter(filter);
    }
    chooser->signal_response().connect([chooser, done = std::move(done)](int response) {
        std::optional<PickedAttachment> picked;
        if (response == Gtk::RESPONSE_ACCEPT) {
            const std::string path = chooser->get_filename();
            std::ifstream in(path, std::ios::binary);
            PickedAttachment file;
            file.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            file.fileName = Glib::path_get_basename(path);
            const auto dot = file.fileName->rfind('.');
            file.mimeType = mimeTypeForExtension(
                dot == std::string::npos ? *file.fileName : file.fileName->substr(dot + 1));
            if (!file.bytes.empty()) {
                picked = std::move(file);
            }
        }
        done(std::move(picked));
    });
    chooser->show();
}

}  // namespace kestrova::media
