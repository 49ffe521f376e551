/*
 * Sorts a link's address into what opening it may do, and makes the short texts shown for it. Each
 * function trims the address first, so blanks around it change neither the decision nor the texts.
 */
#include "features/markdown_field/logic/link_chip_rules.h"

#include <glib.h>

#include "core/text/case.h"
#include "core/text/utf.h"
#include "core/text/whitespace.h"

namespace kestrova::home {

LinkOpenAction linkOpenAction(std::string_view address) {
    const std::string trimmed(text::trim(address));
    if (trimmed.empty())
        return LinkOpenAction::nothing;
    // White space or control characters inside are never part of an address.
    for (const unsigned char c : trimmed) {
        // The unsigned type keeps UTF-8 bytes from 0x80 up out of this range, so non-ASCII letters
        // get through to the parser.
        if (c <= 0x20 || c == 0x7f)
            return LinkOpenAction::unableToOpen;
    }
    GError* error = nullptr;
    GUri* uri = g_uri_parse(trimmed.c_str(), G_URI_FLAGS_NONE, &error);
    if (!uri) {
        g_clear_error(&error);
        // Text without a scheme ("example.org/x") is not an absolute URI but may still open.
        return g_uri_is_valid(("x:" + trimmed).c_str(), G_URI_FLAGS_NONE, nullptr)
                   ? LinkOpenAction::askFirst
                   : LinkOpenAction::unableToOpen;
    }
    // Copied before the unref below, which frees the strings that the getters point into.
    const std::string scheme = text::toLower(g_uri_get_scheme(uri));
    const bool hasHost = g_uri_get_host(uri) && *g_uri_get_host(uri);
    g_uri_unref(uri);
    // "http:notes" parses but has no host, so it ends at askFirst.
    if ((scheme == "http" || scheme == "https") && hasHost)
        return LinkOpenAction::openNow;
    if (scheme == "mailto")
        return LinkOpenAction::openNow;
    return LinkOpenAction::askFirst;
}

std::string linkChipTooltip(std::string_view address) {
    const auto trimmed = text::trim(address);
    return trimmed.empty() ? "Add a link" : std::string(trimmed);
}

std::string linkPreviewLabel(std::string_view address) {
    const std::string trimmed(text::trim(address));
    if (text::utf16Length(trimmed) <= 30)
        return trimmed;
    // The limit counts UTF-16 units but substr counts bytes, hence the conversion.
    return trimmed.substr(0, text::utf16ToUtf8Offset(trimmed, 30)) + "...";
}

}  // namespace kestrova::home
