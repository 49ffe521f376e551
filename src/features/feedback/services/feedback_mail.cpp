#include "features/feedback/services/feedback_mail.h"

#include <gio/gio.h>

#include <memory>

namespace kestrova::feedback {
namespace {

void onLaunched(GObject*, GAsyncResult* result, gpointer data) {
    std::unique_ptr<std::function<void(bool)>> done(static_cast<std::function<void(bool)>*>(data));
    GError* error = nullptr;
    const bool ok = g_app_info_launch_default_for_uri_finish(result, &error) != FALSE;
    if (error != nullptr) {
        g_error_free(error);
    }
    if (*done) {
        (*done)(ok);
    }
}

}  // namespace

void DesktopFeedbackMail::openMailDraft(const std::string& uri, std::function<void(bool)> done) {
    // Ownership of the callback passes to GIO until onLaunched takes it back.
    auto* owned = new std::function<void(bool)>(std::move(done));  // NOLINT: handed to C
    g_app_info_launch_default_for_uri_async(uri.c_str(), nullptr, nullptr, onLaunched, owned);
}

}  // namespace kestrova::feedback
