#include "file_selector/file_chooser_setup.h"

#include "common/gobject_ptr.h"

namespace kestrova::platform::plugin {

namespace {

void addFilters(GtkFileChooser* chooser, const std::vector<FileTypeFilter>& filters) {
    for (const auto& entry : filters) {
        GtkFileFilter* filter = buildFileFilter(entry);
        gtk_file_chooser_add_filter(chooser, filter);
        g_object_unref(filter);
    }
}

void setInitialDirectory(GtkFileChooser* chooser, const std::string& directory) {
    if (!directory.empty() && g_file_test(directory.c_str(), G_FILE_TEST_IS_DIR)) {
        gtk_file_chooser_set_current_folder(chooser, directory.c_str());
    }
}

}  // namespace

std::string extensionPattern(const std::string& extension) {
    std::string ext = extension;
    if (ext.rfind("*.", 0) == 0)
        ext.erase(0, 2);
    if (!ext.empty() && ext.front() == '.')
        ext.erase(0, 1);
    std::string pattern = "*.";
    for (unsigned char c : ext) {
        if (g_ascii_isalpha(c)) {
            pattern += '[';
            pattern += static_cast<char>(g_ascii_tolower(c));
            pattern += static_cast<char>(g_ascii_toupper(c));
            pattern += ']';
        } else if (c == '*' || c == '?' || c == '[' || c == ']' || c == '\\') {
            // Taken literally: an extension is a name, not a pattern.
            pattern += '[';
            pattern += static_cast<char>(c);
            pattern += ']';
        } else {
            pattern += static_cast<char>(c);
        }
    }
    return pattern;
}

GtkFileFilter* buildFileFilter(const FileTypeFilter& entry) {
    GtkFileFilter* filter = gtk_file_filter_new();
    g_object_ref_sink(filter);
    if (!entry.label.empty())
        gtk_file_filter_set_name(filter, entry.label.c_str());
    for (const auto& mime : entry.mimeTypes)
        gtk_file_filter_add_mime_type(filter, mime.c_str());
    for (const auto& ext : entry.extensions) {
        gtk_file_filter_add_pattern(filter, extensionPattern(ext).c_str());
    }
    return filter;
}

void configureOpenChooser(GtkFileChooser* chooser, const OpenFileOptions& options) {
    gtk_file_chooser_set_local_only(chooser, TRUE);
    gtk_file_chooser_set_select_multiple(chooser, options.multiple);
    setInitialDirectory(chooser, options.initialDirectory);
    addFilters(chooser, options.filters);
}

void configureSaveChooser(GtkFileChooser* chooser, const SaveFileOptions& options) {
    gtk_file_chooser_set_local_only(chooser, TRUE);
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, options.confirmOverwrite);
    setInitialDirectory(chooser, options.initialDirectory);
    addFilters(chooser, options.filters);
    if (!options.suggestedName.empty()) {
        // Only a name: a suggestion must not steer the dialog into another folder.
        GStringPtr name(g_path_get_basename(options.suggestedName.c_str()));
        const std::string base = name.get();
        if (base != "." && base != ".." && base != G_DIR_SEPARATOR_S) {
            gtk_file_chooser_set_current_name(chooser, base.c_str());
        }
    }
}

void configureDirectoryChooser(GtkFileChooser* chooser, const DirectoryOptions& options) {
    gtk_file_chooser_set_local_only(chooser, TRUE);
    setInitialDirectory(chooser, options.initialDirectory);
}

}  // namespace kestrova::platform::plugin
