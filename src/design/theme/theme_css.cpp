/*
 * Builds one style sheet as a string by appending rules in a fixed order. Small helpers format
 * colours, pixel lengths, buttons and surfaces, and themeCss calls them, mostly from general
 * selectors to specific ones. The order is part of the result: a later rule beats an earlier one
 * of equal specificity, so moving a block can change which colour shows. Optional theme parts
 * either fall back to scheme colours or leave their rules out.
 */
#include "design/theme/theme_css.h"

#include <fmt/format.h>

namespace kestrova::design {

namespace {

// Every name gets the kv_ prefix, which keeps the theme's colours apart from GTK's own named
// colours.
void defineColor(std::string& out, const char* name, Argb c) {
    out += fmt::format("@define-color kv_{} {};\n", name, cssColor(c));
}

// The g format drops trailing zeros, so 12.0 gives "12px" and 1.2 gives "1.2px".
std::string px(double v) {
    return fmt::format("{:g}px", v);
}

// Writes one complete button rule. A colour the style leaves unset comes from the fallbacks, so
// each caller decides what an unset colour means for its kind of button.
void button(std::string& out, const char* selector, const ButtonStyle& b, Argb fallbackBg,
            Argb fallbackFg) {
    // The background image has to go as well, because a stock gradient is painted over the
    // background colour and would hide it.
    out += fmt::format("{} {{ background-image: none; background-color: {}; color: {}; ", selector,
                       cssColor(b.background.value_or(fallbackBg)),
                       cssColor(b.foreground.value_or(fallbackFg)));
    out += fmt::format("border-radius: {}; ", px(b.radius));
    if (b.border) {
        out += fmt::format("border: {} solid {}; ", px(b.borderWidth), cssColor(*b.border));
    } else {
        out += "border: none; ";
    }
    // With both paddings at zero nothing is written, and the padding of a more general rule or of
    // the base theme stays in force. One positive value writes both, vertical first: 0 and 16 give
    // "padding: 0px 16px".
    if (b.paddingH > 0 || b.paddingV > 0) {
        out += fmt::format("padding: {} {}; ", px(b.paddingV), px(b.paddingH));
    }
    out += "box-shadow: none; }\n";
}

// Unlike button(), a missing border writes no declaration at all, so a border from another
// matching rule would remain. The secondary text colour is not written here; the caller has to
// place it.
void surface(std::string& out, const char* selector, const SurfaceStyle& s) {
    out += fmt::format("{} {{ background-color: {}; color: {}; border-radius: {}; ", selector,
                       cssColor(s.background), cssColor(s.text), px(s.radius));
    if (s.border) {
        out += fmt::format("border: 1px solid {}; ", cssColor(*s.border));
    }
    out += "}\n";
}

}  // namespace

// Four significant digits are enough to keep all 256 alpha steps distinct: alpha 128 becomes 128 /
// 255 = 0.502. The decimal separator is a point in every locale, as CSS needs.
std::string cssColor(Argb c) {
    return fmt::format("rgba({},{},{},{:.4g})", redOf(c), greenOf(c), blueOf(c),
                       alphaOf(c) / 255.0);
}

// Two digits per channel with leading zeros: 0x80FF0A00 gives "#FF0A00".
std::string hexColor(Argb c) {
    return fmt::format("#{:02X}{:02X}{:02X}", redOf(c), greenOf(c), blueOf(c));
}

// Text that passes through fmt::format writes each CSS brace doubled, even where there is no
// argument; text appended directly uses single braces. Moving a string from one form to the other
// means changing its braces too.
std::string themeCss(const AppThemeData& t) {
    const ColorScheme& s = t.scheme;
    const InkTokens ink = t.inkTokens();
    std::string out;
    // Only a size hint that avoids repeated regrowth; a longer sheet still fits.
    out.reserve(8192);
    // The GTK names defined after this list refer to kv_scaffold, kv_on_surface, kv_surface,
    // kv_primary, kv_on_primary and kv_divider, so renaming one of these breaks its alias. The
    // rules further down insert colour values directly instead.
    defineColor(out, "primary", s.primary);
    defineColor(out, "on_primary", s.onPrimary);
    defineColor(out, "secondary", s.secondary);
    defineColor(out, "secondary_container", s.secondaryContainer);
    defineColor(out, "tertiary", s.tertiaryOrSecondary());
    defineColor(out, "error", s.error);
    defineColor(out, "surface", s.surface);
    defineColor(out, "on_surface", s.onSurface);
    defineColor(out, "on_surface_variant", s.onSurfaceVariantOrOnSurface());
    defineColor(out, "surface_container_high", s.surfaceContainerHigh);
    defineColor(out, "surface_container_highest", s.surfaceContainerHighest);
    defineColor(out, "outline", s.outline);
    defineColor(out, "outline_variant", s.outlineVariant);
    defineColor(out, "scaffold", t.scaffold);
    defineColor(out, "divider", t.divider);
    defineColor(out, "icon", t.icon);
    defineColor(out, "ink_hairline", ink.hairline);
    defineColor(out, "ink_hover", ink.hoverFill);
    defineColor(out, "ink_field", ink.fieldFill);
    defineColor(out, "ink_text_secondary", ink.textSecondary);
    defineColor(out, "ink_text_tertiary", ink.textTertiary);
    // GTK's own named colours, so stock widgets follow the theme.
    out +=
        "@define-color theme_bg_color @kv_scaffold;\n@define-color theme_fg_color @kv_on_surface;\n"
        "@define-color theme_base_color @kv_surface;\n"
        "@define-color theme_text_color @kv_on_surface;\n"
        "@define-color theme_selected_bg_color @kv_primary;\n"
        "@define-color theme_selected_fg_color @kv_on_primary;\n"
        "@define-color borders @kv_divider;\n";

    const InputStyle& in = t.input;
    // A theme without a bodyMedium style gets the colour and size of a default TextStyle.
    const TextStyle body = t.text[TextRole::bodyMedium].value_or(TextStyle{});
    out += fmt::format(
        "window, .background {{ background-color: {}; color: {}; font-family: \"{}\", sans-serif; "
        "font-size: {}; }}\n",
        cssColor(t.scaffold), cssColor(body.color), kInterfaceFontFamily, px(body.size));
    out += fmt::format("separator {{ background-color: {}; min-height: 1px; min-width: 1px; }}\n",
                       cssColor(t.divider));
    out += fmt::format("image {{ color: {}; }}\n", cssColor(t.icon));
    out += fmt::format(
        "headerbar, .kv-app-bar {{ background-image: none; background-color: {}; color: {}; "
        "box-shadow: none; border: none; }}\n",
        cssColor(t.appBar.background), cssColor(t.appBar.icons));
    out += fmt::format(
        "headerbar .title, .kv-app-bar .title {{ color: {}; font-size: {}; "
        "font-weight: {}; }}\n",
        cssColor(t.appBar.title), px(t.appBar.titleSize), t.appBar.titleWeight);
    // Without a card border the last placeholder becomes empty, and the rule carries only colour
    // and radius.
    out += fmt::format(".kv-card {{ background-color: {}; border-radius: {}; {} }}\n",
                       cssColor(t.card.color), px(t.card.radius),
                       t.card.border ? "border: 1px solid " + cssColor(*t.card.border) + ";" : "");

    // Stock buttons (a dialog's, a screen's secondary action) look like the outlined style and
    // lose the stock gradient, bevel and shadow; the classes below refine them.
    button(out, "button", t.outlinedButton, kTransparent, s.onSurface);
    out += fmt::format("button:disabled {{ opacity: 0.5; }}\n");
    // The keyboard's place: GTK draws a control's outline only once keys are in use in the
    // window, and the base theme's faint dashed line is lost on these surfaces.
    out += fmt::format(
        "*:focus {{ outline-color: {}; outline-style: solid; outline-width: 2px; "
        "outline-offset: -2px; }}\n",
        cssColor(s.primary));
    // Only the colour of the border is cleared. Its width stays, so these buttons keep the same
    // size as bordered ones.
    out += fmt::format(
        "button.flat, headerbar button, .kv-app-bar button, modelbutton, combobox button, "
        "spinbutton button {{ border-color: transparent; }}\n");
    // From here on the class selectors outrank the plain button rule. The two colours passed are
    // used only where the theme's own style leaves them unset.
    button(out, "button.kv-elevated", t.elevatedButton, s.primary, s.onPrimary);
    button(out, "button.suggested-action, button.kv-filled", t.filledButton, s.primary,
           s.onPrimary);
    // What cannot be undone (delete, clear, discard) stands apart from the safe choice beside it.
    ButtonStyle danger = t.filledButton;  // the filled shape, always in the error colours
    // Clearing both colours forces button() onto the error fallbacks; otherwise a filled style
    // with its own background would paint the destructive button like any other filled one.
    // Radius, border and padding are kept.
    danger.background.reset();
    danger.foreground.reset();
    button(out, "button.destructive-action", danger, s.error, s.onError);
    button(out, "button.kv-text", t.textButton, kTransparent, s.primary);
    button(out, "button.kv-outlined", t.outlinedButton, kTransparent, s.primary);
    button(out, "button.kv-fab", t.fab, s.primaryContainer, s.onPrimaryContainer);
    // Has the same specificity as button.kv-elevated and its siblings, so it must follow them for
    // the hover fill to show.
    out += fmt::format("button:hover {{ background-color: {}; }}\n", cssColor(ink.hoverFill));
    // Filled buttons need a hover rule of their own, or the general hover fill would replace their
    // colour. Blending 8% of the text colour over the fill keeps the hue and works for light and
    // dark fills: white over black gives about 20 per channel. The fallback must match the one
    // passed for the normal state.
    out += fmt::format(
        "button.suggested-action:hover, button.kv-filled:hover {{ background-color: {}; }}\n",
        cssColor(alphaBlend(withOpacity(s.onPrimary, 0.08),
                            t.filledButton.background.value_or(s.primary))));
    // Starts from the error colour itself, since the destructive style had its background cleared.
    out += fmt::format("button.destructive-action:hover {{ background-color: {}; }}\n",
                       cssColor(alphaBlend(withOpacity(s.onError, 0.08), s.error)));
    // The base theme dims this class through opacity; resetting it to 1 keeps the secondary colour
    // from being faded a second time.
    out += fmt::format(".dim-label, label.dim-label {{ color: {}; opacity: 1; }}\n",
                       cssColor(ink.textSecondary));
    out += fmt::format(
        "frame > border, box.frame, grid.frame {{ border: 1px solid {}; border-radius: {}; "
        "box-shadow: none; "
        "}}\n",
        cssColor(ink.hairline), px(t.card.radius));
    out += fmt::format(
        "switch {{ background-image: none; background-color: {}; border: 1px solid {}; "
        "border-radius: 14px; box-shadow: none; }}\n",
        cssColor(ink.fieldFill), cssColor(ink.hairline));
    // Changes only colours; the 1px solid border comes from the rule for the unchecked switch.
    out += fmt::format("switch:checked {{ background-color: {}; border-color: {}; }}\n",
                       cssColor(s.primary), cssColor(s.primary));
    out += fmt::format(
        "switch slider {{ background-image: none; background-color: {}; border: 1px solid {}; "
        "border-radius: 14px; box-shadow: none; }}\n",
        cssColor(s.surface), cssColor(ink.hairline));
    out += fmt::format("textview, textview text {{ background-color: {}; color: {}; }}\n",
                       cssColor(in.fill), cssColor(s.onSurface));

    // An entry without an idle border still gets a transparent one of 1px, so gaining focus
    // changes the size less: with a focused width of 2 each side grows by 1px instead of 2px.
    out += fmt::format(
        "entry {{ background-image: none; background-color: {}; color: {}; "
        "border-radius: {}; box-shadow: none; border: {}; }}\n",
        cssColor(in.fill), cssColor(s.onSurface), px(in.radius),
        in.idleBorder ? "1px solid " + cssColor(*in.idleBorder) : "1px solid transparent");
    out += fmt::format("entry:focus {{ border: {} solid {}; }}\n", px(in.focusedWidth),
                       cssColor(in.focusedBorder));
    // Equal in specificity to entry:focus and written after it, so the error border wins over the
    // focus border.
    out += fmt::format("entry.error {{ border: 1.2px solid {}; }}\n", cssColor(s.error));
    // Without this rule a focused entry in error would stay at 1.2px and lose the theme's focused
    // width.
    out += fmt::format("entry.error:focus {{ border: {} solid {}; }}\n", px(in.focusedWidth),
                       cssColor(s.error));
    out += fmt::format("entry image, entry placeholder {{ color: {}; }}\n", cssColor(in.hint));
    out += fmt::format("row {{ border-radius: {}; color: {}; }}\n", px(t.listTile.radius),
                       cssColor(t.listTile.text));
    out += fmt::format("list {{ background-color: transparent; color: {}; }}\n",
                       cssColor(s.onSurface));
    // kv-selected-look: a row marked selected beside the list's one selection.
    out +=
        fmt::format("row:selected, row.kv-selected-look {{ background-color: {}; color: {}; }}\n",
                    cssColor(withOpacity(s.primary, 0.12)), cssColor(s.onSurface));
    // Deriving the slider from the text colour at 28% keeps it visible on both light and dark
    // surfaces.
    out += fmt::format(
        "scrollbar, scrollbar trough {{ background-color: transparent; border: none; }}\n"
        "scrollbar slider {{ background-color: {}; border: none; min-width: 6px; "
        "min-height: 6px; }}\n",
        cssColor(withOpacity(s.onSurface, 0.28)));

    // A theme without a checkbox style leaves the base theme's check marks untouched.
    if (t.checkbox) {
        const CheckboxStyle& c = *t.checkbox;
        out += fmt::format(
            "check {{ background-image: none; background-color: transparent; "
            "border: {} solid {}; color: {}; }}\n",
            px(c.borderWidth), cssColor(c.border), cssColor(c.check));
        out += fmt::format("check:checked {{ background-color: {}; border-color: {}; }}\n",
                           cssColor(c.fillSelected), cssColor(c.fillSelected));
    }
    // In a linked group of three, the middle segment matches both :not rules and loses all four
    // round corners. The second and third drop their left border, leaving four vertical lines
    // instead of six. A lone segment is both first and last child and stays a full pill.
    if (t.segmented) {
        const SegmentedStyle& g = *t.segmented;
        out += fmt::format(
            ".kv-segmented button {{ background-image: none; background-color: {}; "
            "color: {}; border: 1px solid {}; font-weight: 600; padding: 8px 14px; "
            "border-radius: 999px; }}\n",
            cssColor(g.background), cssColor(g.foreground), cssColor(g.border));
        // A linked group is one pill: its two outer ends round, its segments meet square with
        // one border line between two.
        out +=
            ".kv-segmented.linked > button:not(:first-child) { border-top-left-radius: 0; "
            "border-bottom-left-radius: 0; border-left-width: 0; }\n"
            ".kv-segmented.linked > button:not(:last-child) { border-top-right-radius: 0; "
            "border-bottom-right-radius: 0; }\n";
        // Sets colours only, so it cannot disturb the radii and border widths that the linked
        // rules assign.
        out += fmt::format(
            ".kv-segmented button:checked {{ background-color: {}; color: {}; "
            "border-color: {}; }}\n",
            cssColor(g.backgroundSelected), cssColor(g.foregroundSelected),
            cssColor(g.borderSelected));
    }
    // Filled by position, so the values must follow the member order of SurfaceStyle: background,
    // radius, border, text, secondary text.
    const SurfaceStyle fallbackSurface{s.surfaceContainer, 12, std::nullopt, s.onSurface,
                                       s.onSurfaceVariantOrOnSurface()};
    surface(out, "menu, .menu, popover, .kv-popup", t.popupMenu.value_or(fallbackSurface));
    surface(out, ".kv-sheet", t.bottomSheet.value_or(fallbackSurface));
    const SurfaceStyle dialog = t.dialog.value_or(fallbackSurface);
    // A dialog window is a toplevel of its own: without a compositor its window has no alpha,
    // and rounded corners would show black outside the curve. Dialogs drawn inside the window
    // keep the radius.
    SurfaceStyle dialogWindow = dialog;
    // Changed on a copy, because the .kv-dialog rule below still needs the original radius.
    dialogWindow.radius = 0;
    surface(out, "dialog, messagedialog", dialogWindow);
    surface(out, ".kv-dialog", dialog);
    // The only place where the dialog's secondary text colour reaches the sheet.
    out += fmt::format(
        "dialog .kv-dialog-title {{ color: {}; font-size: 18px; font-weight: 700; "
        "}}\ndialog .kv-dialog-content {{ color: {}; }}\n",
        cssColor(dialog.text), cssColor(dialog.secondaryText));
    return out;
}

}  // namespace kestrova::design
