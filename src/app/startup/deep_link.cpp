/*
 * Checks links from outside the app and turns them into something it can open. An account link
 * becomes a router location, a note link becomes a key, and isAppLink accepts either. Links given
 * at start pass that test before they are stored in a mutex-guarded list, which takeStartupLinks
 * empties.
 */
#include "app/startup/deep_link.h"

#include <algorithm>
#include <cctype>
#include <mutex>

#include "notes/logic/note_links.h"

namespace kestrova::app {
namespace {

std::mutex& linksMutex() {
    static std::mutex mutex;
    return mutex;
}

std::vector<std::string>& startupLinks() {
    static std::vector<std::string> links;
    return links;
}

}  // namespace

std::optional<std::string> deepLinkLocation(const std::string& uri) {
    const std::string prefix = std::string(kDeepLinkScheme) + "://";
    if (uri.size() <= prefix.size()) {
        return std::nullopt;
    }
    // Only the scheme part is lowercased for the comparison; route and parameters keep their case.
    std::string head = uri.substr(0, prefix.size());
    std::transform(head.begin(), head.end(), head.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (head != prefix) {
        return std::nullopt;
    }
    std::string rest = uri.substr(prefix.size());
    // The fragment is cut off first, since it may hold a '?' of its own that must not be taken for
    // the query's start.
    const auto hash = rest.find('#');
    std::string fragment = hash == std::string::npos ? "" : rest.substr(hash + 1);
    rest = rest.substr(0, hash);
    const auto question = rest.find('?');
    std::string route = rest.substr(0, question);
    std::string query = question == std::string::npos ? "" : rest.substr(question + 1);
    while (!route.empty() && route.back() == '/') {
        route.pop_back();
    }
    if (!route.empty() && route.front() == '/') {
        route.erase(0, 1);
    }
    if (route != "cloud-auth" && route != "reset-password") {
        return std::nullopt;
    }
    // A fragment route ("#/reset-password?token_hash=...") carries its own query.
    if (const auto inner = fragment.find('?'); inner != std::string::npos) {
        // Only what follows the inner '?' is kept; a fragment with neither '?' nor '=' holds no
        // parameters and is dropped below.
        fragment = fragment.substr(inner + 1);
    } else if (!fragment.empty() && fragment.find('=') == std::string::npos) {
        fragment.clear();
    }
    if (!fragment.empty()) {
        query += (query.empty() ? "" : "&") + fragment;
    }
    // Nothing but the query's own characters may pass.
    for (const char c : query) {
        // Rejects spaces and control characters, and a second '#', which the split at the first
        // one leaves in. Without the cast, bytes above 0x7F could be negative where char is signed
        // and be refused too.
        if (static_cast<unsigned char>(c) < 0x21 || c == '#') {
            return std::nullopt;
        }
    }
    return "/" + route + (query.empty() ? "" : "?" + query);
}

std::optional<std::string> thoughtLinkKey(const std::string& uri) {
    auto key = notes::thoughtIdFromInternalLink(uri);
    if (!key || key->empty() || key->size() > 64) {
        return std::nullopt;
    }
    // Only what a note's id or sync id is made of: the key comes from outside the app.
    for (const char c : *key) {
        if (std::isalnum(static_cast<unsigned char>(c)) == 0 && c != '-') {
            return std::nullopt;
        }
    }
    return key;
}

bool isAppLink(const std::string& uri) {
    return deepLinkLocation(uri) || thoughtLinkKey(uri);
}

void rememberStartupLinks(const std::vector<std::string>& arguments) {
    std::lock_guard lock(linksMutex());
    for (const auto& argument : arguments) {
        if (isAppLink(argument)) {
            startupLinks().push_back(argument);
        }
    }
}

std::vector<std::string> takeStartupLinks() {
    std::lock_guard lock(linksMutex());
    std::vector<std::string> links;
    // The swap leaves the shared list empty under the lock, so each stored link is handed out
    // once.
    links.swap(startupLinks());
    return links;
}

}  // namespace kestrova::app
