# Pure search text helpers: tokens, keywords, edit similarity, graphemes.
set(MODULE_DEPS)
