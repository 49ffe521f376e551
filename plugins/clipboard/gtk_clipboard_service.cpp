/*
 * Serves clipboard reads and writes through GTK, and creates the drag and drop objects. Clipboard
 * work is posted to the main loop, where the clipboard is looked up for the default display; reads
 * then start an asynchronous toolkit request whose answer calls the caller back. Posted tasks copy
 * the selection atom and do not hold the service, so they can outlive it. A format that is absent
 * comes back as a successful result without a value, while a missing display is an error.
 */
#include "clipboard/gtk_clipboard_service.h"

#include "clipboard/clipboard_payload.h"
#include "clipboard/gtk_drag_source.h"
#include "clipboard/gtk_drop_target.h"
#include "common/gobject_ptr.h"
#include "common/main_loop.h"

#include <memory>

namespace kestrova::platform::plugin {

namespace {

PlatformError noDisplay() {
    return {"unavailable", "There is no display, so there is no clipboard", 0};
}

GtkClipboard* clipboardFor(GdkAtom selection) {
    GdkDisplay* display = gdk_display_get_default();
    return display ? gtk_clipboard_get_for_display(display, selection) : nullptr;
}

// Hands a heap-held callback to a toolkit request and takes it back in the answer.
template <class Callback>
gpointer box(Callback callback) {
    // Ownership leaves C++ here: the callback leaks unless the answer function passes the pointer
    // to unbox.
    return std::make_unique<Callback>(std::move(callback)).release();
}
// Call it once per boxed pointer and with the same callback type, since the void pointer carries
// no type to check. The callback is freed when the returned owner goes out of scope.
template <class Callback>
std::unique_ptr<Callback> unbox(gpointer data) {
    return std::unique_ptr<Callback>(static_cast<Callback*>(data));
}

// Calling an empty std::function throws, so a caller that passed no callback is skipped.
template <class Callback, class Value>
void answer(const std::unique_ptr<Callback>& callback, Value value) {
    if (*callback)
        (*callback)(std::move(value));
}

using OptionalBytes = std::optional<std::vector<std::uint8_t>>;

// A negative length means the owner did not supply the format and gives none. A length of zero is
// a real but empty answer and gives an empty vector.
OptionalBytes selectionBytes(GtkSelectionData* data) {
    if (!data || gtk_selection_data_get_length(data) < 0)
        return std::nullopt;
    const guchar* bytes = gtk_selection_data_get_data(data);
    const auto length = static_cast<std::size_t>(gtk_selection_data_get_length(data));
    return std::vector<std::uint8_t>(bytes, bytes + length);
}

// A missing image and a failed encoding both give a successful result with no bytes, so callers
// cannot tell them apart.
PlatformResult<OptionalBytes> pngOf(GdkPixbuf* pixbuf) {
    gchar* buffer = nullptr;
    gsize size = 0;
    if (!pixbuf || !gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, "png", nullptr, nullptr)) {
        return OptionalBytes();
    }
    GStringPtr owned(buffer);
    auto* bytes = reinterpret_cast<const std::uint8_t*>(buffer);
    return OptionalBytes(std::vector<std::uint8_t>(bytes, bytes + size));
}

// The toolkit takes a plain C function, so the lambda captures nothing and `done` travels as the
// user pointer. It is called without a test for emptiness; callers pass a lambda that does its own
// check.
void requestBytes(GtkClipboard* clipboard, const std::string& format,
                  std::function<void(OptionalBytes)> done) {
    gtk_clipboard_request_contents(
        clipboard, gdk_atom_intern(format.c_str(), FALSE),
        [](GtkClipboard*, GtkSelectionData* data, gpointer user) {
            auto cb = unbox<std::function<void(OptionalBytes)>>(user);
            (*cb)(selectionBytes(data));
        },
        box(std::move(done)));
}

}  // namespace

GdkDragAction dragActionFor(DropOperation operation) {
    switch (operation) {
        case DropOperation::copy:
            return GDK_ACTION_COPY;
        case DropOperation::move:
            return GDK_ACTION_MOVE;
        case DropOperation::link:
            return GDK_ACTION_LINK;
        case DropOperation::none:
            break;
    }
    // No bits set means no action is permitted.
    return static_cast<GdkDragAction>(0);
}

GtkClipboardService::GtkClipboardService(GdkAtom selection) : selection_(selection) {}

// The payload is built in full before the selection is claimed, so content that cannot be offered
// leaves the present clipboard untouched. The callback hears whether the clipboard was taken, not
// whether another program has read it.
void GtkClipboardService::write(ClipboardContent content, StatusCallback callback) {
    postToMain([selection = selection_, content = std::move(content),
                callback = std::move(callback)]() mutable {
        GtkClipboard* clipboard = clipboardFor(selection);
        if (!clipboard)
            return deliver(std::move(callback), PlatformStatus(noDisplay()));
        auto payload = SelectionPayload::fromContent(content);
        if (!payload)
            return deliver(std::move(callback), PlatformStatus(payload.error()));

        // The clipboard call wants an array of entries, so the list is converted and released at
        // once; the array is freed further down on success and failure alike.
        GtkTargetList* list = payload.value().targets();
        gint count = 0;
        GtkTargetEntry* entries = gtk_target_table_new_from_list(list, &count);
        gtk_target_list_unref(list);
        // The clipboard owns the payload until another owner takes the selection.
        auto owned = std::make_unique<SelectionPayload>(std::move(payload).value());
        const bool ok = gtk_clipboard_set_with_data(
            clipboard, entries, static_cast<guint>(count),
            [](GtkClipboard*, GtkSelectionData* data, guint info, gpointer user) {
                // Can run many times, once per request from a program that pastes, so serving must
                // not consume the payload.
                static_cast<SelectionPayload*>(user)->serve(data, info);
            },
            [](GtkClipboard*, gpointer user) {
                // The temporary owner deletes the payload at the end of this statement.
                std::unique_ptr<SelectionPayload>(static_cast<SelectionPayload*>(user));
            },
            owned.get());
        // Until this point `owned` still holds the payload. If the call failed, the clear function
        // will not run and the payload is freed when the task ends; releasing it then would leak
        // it.
        if (ok) {
            owned.release();  // now freed by the clear function above
            // Lets a clipboard manager keep the content after the app has quit.
            gtk_clipboard_set_can_store(clipboard, nullptr, 0);
        }
        gtk_target_table_free(entries, count);
        deliver(std::move(callback), ok ? platformOk()
                                        : PlatformStatus(PlatformError{
                                              "platform", "The clipboard could not be taken", 0}));
    });
}

void GtkClipboardService::writeText(std::string text, StatusCallback callback) {
    ClipboardContent content;
    content.text = std::move(text);
    write(std::move(content), std::move(callback));
}

// Offering both forms lets a program that does not understand HTML paste the plain text.
void GtkClipboardService::writeHtml(std::string html, std::string plainText,
                                    StatusCallback callback) {
    ClipboardContent content;
    content.html = std::move(html);
    content.text = std::move(plainText);
    write(std::move(content), std::move(callback));
}

// The image is decoded in the posted task, so an unreadable one is reported through the callback
// as "invalid_argument".
void GtkClipboardService::writeImage(EncodedImage image, StatusCallback callback) {
    ClipboardContent content;
    content.image = std::move(image);
    write(std::move(content), std::move(callback));
}

void GtkClipboardService::availableFormats(FormatsCallback callback) {
    postToMain([selection = selection_, callback = std::move(callback)]() mutable {
        GtkClipboard* clipboard = clipboardFor(selection);
        if (!clipboard)
            return deliver(std::move(callback),
                           PlatformResult<std::vector<std::string>>(noDisplay()));
        gtk_clipboard_request_targets(
            clipboard,
            [](GtkClipboard*, GdkAtom* atoms, gint count, gpointer user) {
                auto cb = unbox<FormatsCallback>(user);
                std::vector<std::string> formats;
                // The toolkit passes null atoms when it could not get the targets; the answer is
                // then an empty list, not an error.
                for (gint i = 0; atoms && i < count; ++i) {
                    // gdk_atom_name returns a new string, which GStringPtr frees after the copy.
                    GStringPtr name(gdk_atom_name(atoms[i]));
                    if (name)
                        formats.emplace_back(name.get());
                }
                answer(cb, PlatformResult<std::vector<std::string>>(std::move(formats)));
            },
            box(std::move(callback)));
    });
}

void GtkClipboardService::readText(TextCallback callback) {
    postToMain([selection = selection_, callback = std::move(callback)]() mutable {
        GtkClipboard* clipboard = clipboardFor(selection);
        if (!clipboard)
            return deliver(std::move(callback),
                           PlatformResult<std::optional<std::string>>(noDisplay()));
        gtk_clipboard_request_text(
            clipboard,
            [](GtkClipboard*, const gchar* text, gpointer user) {
                auto cb = unbox<TextCallback>(user);
                std::optional<std::string> value;
                // Null means the clipboard holds no text. The string belongs to the toolkit, so it
                // is copied before the answer is passed on.
                if (text)
                    value = text;
                answer(cb, PlatformResult<std::optional<std::string>>(std::move(value)));
            },
            box(std::move(callback)));
    });
}

void GtkClipboardService::readHtml(TextCallback callback) {
    // Builds on readFormat and decodes its bytes. An error is passed through, whereas an absent
    // format and bytes that are not text both give a result without a value.
    readFormat("text/html", [callback = std::move(callback)](auto result) {
        if (!callback)
            return;
        if (!result)
            return callback(PlatformResult<std::optional<std::string>>(result.error()));
        std::optional<std::string> html;
        if (result.value())
            html = htmlText(*result.value());
        callback(PlatformResult<std::optional<std::string>>(std::move(html)));
    });
}

// Lets the toolkit pick and decode an image format it supports, then encodes the pixels again. The
// caller gets PNG whatever was copied, though not the original bytes; readFormat returns those.
void GtkClipboardService::readImage(BytesCallback callback) {
    postToMain([selection = selection_, callback = std::move(callback)]() mutable {
        GtkClipboard* clipboard = clipboardFor(selection);
        if (!clipboard)
            return deliver(std::move(callback), PlatformResult<OptionalBytes>(noDisplay()));
        gtk_clipboard_request_image(
            clipboard,
            [](GtkClipboard*, GdkPixbuf* pixbuf, gpointer user) {
                auto cb = unbox<BytesCallback>(user);
                if (*cb)
                    (*cb)(pngOf(pixbuf));
            },
            box(std::move(callback)));
    });
}

void GtkClipboardService::readFormat(std::string format, BytesCallback callback) {
    // Refused before a task is posted, so this error comes even where there is no display.
    if (format.empty()) {
        return deliver(std::move(callback),
                       PlatformResult<OptionalBytes>(
                           PlatformError{"invalid_argument", "No clipboard format was named", 0}));
    }
    postToMain([selection = selection_, format = std::move(format),
                callback = std::move(callback)]() mutable {
        GtkClipboard* clipboard = clipboardFor(selection);
        if (!clipboard)
            return deliver(std::move(callback), PlatformResult<OptionalBytes>(noDisplay()));
        // The wrapper is what makes an empty callback acceptable, as requestBytes calls its
        // argument unconditionally.
        requestBytes(clipboard, format, [callback = std::move(callback)](OptionalBytes bytes) {
            if (callback)
                callback(PlatformResult<OptionalBytes>(std::move(bytes)));
        });
    });
}

// Asks for up to two formats in turn, the second request starting inside the answer to the first.
// The callback moves along with the request, which is why the outer lambda is mutable.
void GtkClipboardService::readFiles(FormatsCallback callback) {
    using Paths = PlatformResult<std::vector<std::string>>;
    postToMain([selection = selection_, callback = std::move(callback)]() mutable {
        GtkClipboard* clipboard = clipboardFor(selection);
        if (!clipboard)
            return deliver(std::move(callback), Paths(noDisplay()));
        // File managers offer a URI list, or only their own list of copied files.
        requestBytes(clipboard, "text/uri-list",
                     [clipboard, callback = std::move(callback)](OptionalBytes list) mutable {
                         // An empty list counts as missing and leads to the second request. A list
                         // with content settles the answer, even if it holds only remote URIs and
                         // so gives no paths.
                         if (list && !list->empty()) {
                             auto uris = parseUriList(std::string(list->begin(), list->end()));
                             if (callback)
                                 callback(Paths(localPathsOf(uris)));
                             return;
                         }
                         requestBytes(clipboard, "x-special/gnome-copied-files",
                                      [callback = std::move(callback)](OptionalBytes copied) {
                                          std::vector<std::string> paths;
                                          if (copied) {
                                              paths = localPathsOf(parseCopiedFiles(
                                                  std::string(copied->begin(), copied->end())));
                                          }
                                          // With neither format present this delivers an empty
                                          // list as a success.
                                          if (callback)
                                              callback(Paths(std::move(paths)));
                                      });
                     });
    });
}

// Unlike the reads and writes, this runs directly in the caller's thread and touches a widget, so
// call it on the GTK thread.
std::unique_ptr<DropTarget> GtkClipboardService::createDropTarget(GtkWidget* widget,
                                                                  std::vector<std::string> formats,
                                                                  DropDelegate delegate) {
    return std::make_unique<GtkDropTarget>(widget, std::move(formats), std::move(delegate));
}

std::unique_ptr<DragSource> GtkClipboardService::createDragSource(
    GtkWidget* widget, std::function<std::optional<DragPayload>()> payload,
    DropOperation operation) {
    // The payload function is handed over uncalled, so the data to drag need not exist yet. The
    // operation becomes a GDK action here, with `none` giving no permitted action.
    return std::make_unique<GtkDragSource>(widget, std::move(payload), dragActionFor(operation));
}

}  // namespace kestrova::platform::plugin
