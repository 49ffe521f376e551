// unicode_lower(x): ICU's Unicode lower-casing as an SQL function, so SQL that lower-cases user
// text ("Über" → "über", "ØST" → "øst") agrees with the app's own. It has its own name rather
// than replacing lower(): the notes table has an index on lower(title), and redefining the
// function an index expression uses would leave that index inconsistent with its rows.
#pragma once

struct sqlite3;

namespace kestrova::search {

// True when the function was registered. Run it on the connection's own thread.
bool registerUnicodeLowerFunction(sqlite3* connection);

}  // namespace kestrova::search
