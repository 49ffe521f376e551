# The editor's look as plain values: block and inline styles resolved from the theme's colour
# scheme, text theme and markdown palette. Headless, so the view only maps values to text tags.
set(MODULE_DEPS design document features_thought_editor_code)
