/*
 * Checks a link, then hands it to the desktop or to a hook that stands in for it. Both canLaunch()
 * and launchUrl() go through checkLaunchableUrl() first, so a refused link reaches neither hook
 * nor desktop. Each hook replaces just its own desktop call, and one may be set without the other.
 */
#include "url_launcher/desktop_url_launcher.h"

#include "common/gobject_ptr.h"
#include "common/main_loop.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <array>

namespace kestrova::platform::plugin {

namespace {

constexpr std::array<const char*, 4> kAllowedSchemes = {"http", "https", "mailto", "file"};

PlatformError invalid(const std::string& message) {
    return {"invalid_argument", message, 0};
}

// The unsigned parameter matters: where char is signed, UTF-8 bytes from 0x80 up would be negative
// and count as control characters. A space is 0x20 and is caught by the first test.
bool hasControlOrSpace(const std::string& text) {
    return std::any_of(text.begin(), text.end(),
                       [](unsigned char c) { return c <= 0x20 || c == 0x7f; });
}

}  // namespace

// The checks run from cheap to specific: characters, syntax, scheme, then the parts that scheme
// needs. The link is returned exactly as it came in; only the separate scheme is put in lower
// case.
PlatformResult<CheckedUrl> checkLaunchableUrl(const std::string& url) {
    if (url.empty())
        return invalid("The link is empty");
    if (hasControlOrSpace(url))
        return invalid("The link contains spaces or control characters");
    GErrorPtr error;
    GError* raw = nullptr;
    // The encoded flag keeps percent escapes in the parsed parts, so the checks below see them
    // undecoded.
    GUri* parsed = g_uri_parse(url.c_str(), G_URI_FLAGS_ENCODED, &raw);
    error.reset(raw);
    if (!parsed)
        return invalid("The link is not well formed: " + std::string(error->message));
    std::unique_ptr<GUri, decltype(&g_uri_unref)> uri(parsed, &g_uri_unref);

    // The comparison with the list is exact, so "HTTPS" has to become "https" first.
    GStringPtr lower(g_ascii_strdown(g_uri_get_scheme(uri.get()), -1));
    std::string scheme = lower.get();
    const bool allowed = std::any_of(kAllowedSchemes.begin(), kAllowedSchemes.end(),
                                     [&](const char* s) { return scheme == s; });
    if (!allowed) {
        return PlatformError{"unsupported_scheme",
                             "Links with the scheme \"" + scheme + "\" are not opened", 0};
    }
    // The host is null when the link has no authority part, as in a usual mail link, while the
    // path is at worst an empty string.
    const char* host = g_uri_get_host(uri.get());
    const std::string hostText = host ? host : "";
    const std::string path = g_uri_get_path(uri.get());
    if ((scheme == "http" || scheme == "https") && hostText.empty()) {
        return invalid("The web link has no host");
    }
    if (scheme == "mailto" && path.empty())
        return invalid("The mail link has no address");
    if (scheme == "file") {
        // A file link with the host "server" is refused; an empty host or "localhost" goes on to
        // the path check.
        if (!hostText.empty() && hostText != "localhost") {
            return invalid("Only files on this computer are opened");
        }
        if (path.empty() || path.front() != '/')
            return invalid("The file link has no path");
    }
    return CheckedUrl{url, scheme};
}

DesktopUrlLauncher::DesktopUrlLauncher(GtkWidget* view, Hooks hooks)
    : view_(view), hooks_(std::move(hooks)) {
    // GLib sets view_ to null when the widget goes, so openWithDesktop() can test it at any later
    // time.
    if (view_)
        g_object_add_weak_pointer(G_OBJECT(view_), reinterpret_cast<gpointer*>(&view_));
}

DesktopUrlLauncher::~DesktopUrlLauncher() {
    // Without this GLib would later write null into the memory of a launcher that no longer
    // exists.
    if (view_)
        g_object_remove_weak_pointer(G_OBJECT(view_), reinterpret_cast<gpointer*>(&view_));
}

bool DesktopUrlLauncher::canLaunch(const std::string& url) const {
    auto checked = checkLaunchableUrl(url);
    if (!checked)
        return false;
    const std::string& scheme = checked.value().scheme;
    if (hooks_.hasHandler)
        return hooks_.hasHandler(scheme);
    // The lookup returns a reference the caller owns, which the smart pointer releases.
    GObjectPtr<GAppInfo> app(g_app_info_get_default_for_uri_scheme(scheme.c_str()));
    return app != nullptr;
}

// A link that fails the checks is answered with an error, while a desktop that could not open it
// is answered with the value false.
void DesktopUrlLauncher::launchUrl(std::string url, LaunchCallback callback) {
    auto checked = checkLaunchableUrl(url);
    if (!checked) {
        deliver(std::move(callback), PlatformResult<bool>(checked.error()));
        return;
    }
    std::string failure;
    const bool opened = hooks_.open ? hooks_.open(checked.value().url, failure)
                                    : openWithDesktop(checked.value().url, failure);
    // The link itself may carry an address or a token, so only the reason is kept.
    if (!opened)
        g_debug("Opening a link failed: %s", failure.c_str());
    deliver(std::move(callback), PlatformResult<bool>(opened));
}

bool DesktopUrlLauncher::openWithDesktop(const std::string& url, std::string& failure) const {
    GtkWindow* parent = nullptr;
    if (view_) {
        // For a view that is not inside a window this returns the topmost widget, hence the type
        // check; the link then opens without a parent.
        GtkWidget* top = gtk_widget_get_toplevel(view_);
        if (GTK_IS_WINDOW(top))
            parent = GTK_WINDOW(top);
    }
    GError* raw = nullptr;
    const bool ok = gtk_show_uri_on_window(parent, url.c_str(), GDK_CURRENT_TIME, &raw);
    GErrorPtr error(raw);
    if (!ok && error)
        failure = error->message;
    return ok;
}

}  // namespace kestrova::platform::plugin
