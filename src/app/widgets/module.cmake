# The shared shell views draw with the design tokens and use the small headless helpers.
set(MODULE_DEPS design utils)
