# The festive marks draw with the design system's colours and text.
set(MODULE_DEPS design)
