# Code blocks: the language table, highlight spans with their colours, detection and the span
# cache are headless (logic/); tokenising runs GtkSourceView 4's language definitions and the
# block's corner controls are gtkmm (ui/). The headless library carries only the link to
# GtkSourceView, so no GTK header reaches logic/; the UI objects get its include paths.
set(MODULE_DEPS design)
target_link_libraries(mc_${id} PUBLIC $<LINK_ONLY:PkgConfig::GTKSOURCEVIEW>)
cmake_language(DEFER CALL target_link_libraries mc_features_thought_editor_code_ui
  PUBLIC PkgConfig::GTKSOURCEVIEW)
