// Links the browser hands back to the app (e-mail confirmation, password recovery) arrive as
// "kestrova://<route>?<query>#<fragment>". Only the two account routes may be reached this way;
// the fragment's parameters join the query so the route sees them all. A note link,
// "kestrova://thought/<key>", opens that note.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kestrova::app {

inline constexpr const char* kDeepLinkScheme = "kestrova";
inline constexpr const char* kDeepLinkChannel = "app.kestrova/links";

// The router location of a link, or none for any other address.
std::optional<std::string> deepLinkLocation(const std::string& uri);

// The note key of a note link: a decimal id or a sync id (letters, digits and "-", at most 64);
// none for any other address or key.
std::optional<std::string> thoughtLinkKey(const std::string& uri);

// A link the app opens: an account link or a note link.
bool isAppLink(const std::string& uri);

// The links the launcher passed at start, kept until the app can open them. Process-wide: the
// entry point runs before the application object exists.
void rememberStartupLinks(const std::vector<std::string>& arguments);
std::vector<std::string> takeStartupLinks();

}  // namespace kestrova::app
