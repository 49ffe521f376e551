#include "features/thought_editor/code/ui/gtk_source_tokenizer.h"

#include <glib/gstdio.h>
#include <gtksourceview/gtksource.h>

#include <fmt/format.h>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "core/text/utf.h"
#include "features/thought_editor/code/ui/source_style_classes.h"

namespace kestrova::thought_editor::code {

namespace {

struct GObjectUnref {
    void operator()(gpointer object) const {
        if (object)
            g_object_unref(object);
    }
};
template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

constexpr std::pair<std::string_view, std::string_view> kSourceIds[] = {
    {"dart", "dart"},      {"javascript", "js"},     {"typescript", "typescript"},
    {"python", "python3"}, {"java", "java"},         {"kotlin", "kotlin"},
    {"swift", "swift"},    {"cpp", "cpp"},           {"cs", "c-sharp"},
    {"go", "go"},          {"rust", "rust"},         {"ruby", "ruby"},
    {"php", "php"},        {"xml", "xml"},           {"css", "css"},
    {"json", "json"},      {"yaml", "yaml"},         {"bash", "sh"},
    {"sql", "sql"},        {"markdown", "markdown"},
};

constexpr const char* kSchemeId = "kestrova-highlight-classes";

// Style i (0-based) is drawn in #01hhll with hhll = i + 1, so a tag's colour names its style.
std::string colorOfIndex(std::size_t i) {
    return fmt::format("#01{:04x}", i + 1);
}

std::optional<std::size_t> indexOfColor(const GdkRGBA& c) {
    auto channel = [](double v) { return static_cast<int>(std::lround(v * 255.0)); };
    if (channel(c.red) != 1)
        return std::nullopt;
    const int value = channel(c.green) * 256 + channel(c.blue);
    if (value == 0)
        return std::nullopt;
    return static_cast<std::size_t>(value - 1);
}

// Writes the scheme into a private temporary folder, loads it, and removes the folder again.
GObjectPtr<GtkSourceStyleSchemeManager> loadClassScheme() {
    std::string xml = fmt::format(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<style-scheme id=\"{}\" name=\"Highlight classes\" version=\"1.0\">\n",
        kSchemeId);
    const auto& classes = sourceStyleClasses();
    for (std::size_t i = 0; i < classes.size(); ++i)
        xml += fmt::format("  <style name=\"{}\" foreground=\"{}\"/>\n", classes[i].first,
                           colorOfIndex(i));
    xml += "</style-scheme>\n";

    GError* error = nullptr;
    gchar* dir = g_dir_make_tmp("kestrova-code-XXXXXX", &error);
    if (!dir) {
        g_clear_error(&error);
        return nullptr;
    }
    const std::unique_ptr<gchar, decltype(&g_free)> dirOwner(dir, &g_free);
    const std::string file = std::string(dir) + "/classes.xml";
    GObjectPtr<GtkSourceStyleSchemeManager> manager(gtk_source_style_scheme_manager_new());
    if (g_file_set_contents(file.c_str(), xml.data(), static_cast<gssize>(xml.size()), &error)) {
        gchar* path[] = {dir, nullptr};
        gtk_source_style_scheme_manager_set_search_path(manager.get(), path);
        // Parses the file now; the scheme keeps what it read.
        gtk_source_style_scheme_manager_get_scheme(manager.get(), kSchemeId);
        g_remove(file.c_str());
    }
    g_clear_error(&error);
    g_rmdir(dir);
    return manager;
}

// GtkSourceView checks every grammar file it reads (and each one it includes: the common
// definitions once per language) against its RelaxNG schema, and libxml2 compiles the schema's
// patterns again for each value it checks: about half the time of loading the twenty grammars,
// far more under a sanitizer's allocator. The grammars are the system's own and are read as
// before; the schema that GtkSourceView finds first in our manager's search path accepts any
// document, so the check passes at once. It stays on disk while grammars may still be loaded.
constexpr std::string_view kAnyDocumentSchema =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<grammar xmlns=\"http://relaxng.org/ns/structure/1.0\">\n"
    "  <start><ref name=\"any\"/></start>\n"
    "  <define name=\"any\"><element><anyName/><zeroOrMore><choice>\n"
    "    <attribute><anyName/></attribute><text/><ref name=\"any\"/>\n"
    "  </choice></zeroOrMore></element></define>\n"
    "</grammar>\n";

// The grammars of the default search path with the schema above; the default manager when the
// schema cannot be written. `schemaDir` is set to the folder to remove afterwards.
GObjectPtr<GtkSourceLanguageManager> loadLanguages(std::string& schemaDir) {
    GtkSourceLanguageManager* fallback = gtk_source_language_manager_get_default();
    GError* error = nullptr;
    gchar* dir = g_dir_make_tmp("kestrova-grammars-XXXXXX", &error);
    g_clear_error(&error);
    if (!dir)
        return GObjectPtr<GtkSourceLanguageManager>(
            GTK_SOURCE_LANGUAGE_MANAGER(g_object_ref(fallback)));
    schemaDir = dir;
    g_free(dir);
    const std::string file = schemaDir + "/language2.rng";
    if (!g_file_set_contents(file.c_str(), kAnyDocumentSchema.data(),
                             static_cast<gssize>(kAnyDocumentSchema.size()), &error)) {
        g_clear_error(&error);
        g_rmdir(schemaDir.c_str());
        schemaDir.clear();
        return GObjectPtr<GtkSourceLanguageManager>(
            GTK_SOURCE_LANGUAGE_MANAGER(g_object_ref(fallback)));
    }
    std::vector<const gchar*> path{schemaDir.c_str()};
    for (const gchar* const* d = gtk_source_language_manager_get_search_path(fallback); d && *d;
         ++d)
        path.push_back(*d);
    path.push_back(nullptr);
    GObjectPtr<GtkSourceLanguageManager> manager(gtk_source_language_manager_new());
    gtk_source_language_manager_set_search_path(manager.get(), const_cast<gchar**>(path.data()));
    return manager;
}

}  // namespace

struct GtkSourceTokenizer::Impl {
    GObjectPtr<GtkSourceStyleSchemeManager> schemes;
    GtkSourceStyleScheme* scheme = nullptr;  // owned by `schemes`
    std::string schemaDir;
    GObjectPtr<GtkSourceLanguageManager> languages;  // outlives the buffers below
    std::map<std::string, GObjectPtr<GtkSourceBuffer>, std::less<>> buffers;

    ~Impl() {
        buffers.clear();
        languages.reset();
        if (!schemaDir.empty()) {
            g_remove((schemaDir + "/language2.rng").c_str());
            g_rmdir(schemaDir.c_str());
        }
    }

    GtkSourceBuffer* bufferFor(std::string_view language) {
        if (auto it = buffers.find(language); it != buffers.end())
            return it->second.get();
        const auto sourceId = sourceLanguageId(language);
        GtkSourceLanguage* lang = sourceId && languages
                                      ? gtk_source_language_manager_get_language(
                                            languages.get(), std::string(*sourceId).c_str())
                                      : nullptr;
        if (!lang || !scheme)
            return nullptr;
        GObjectPtr<GtkSourceBuffer> buffer(gtk_source_buffer_new_with_language(lang));
        gtk_source_buffer_set_style_scheme(buffer.get(), scheme);
        gtk_source_buffer_set_highlight_syntax(buffer.get(), TRUE);
        gtk_source_buffer_set_highlight_matching_brackets(buffer.get(), FALSE);
        auto* raw = buffer.get();
        buffers.emplace(std::string(language), std::move(buffer));
        return raw;
    }

    // The class of the innermost coloured context at `iter` ("" when none).
    std::string_view classAt(const GtkTextIter* iter) const {
        std::string_view found;
        GSList* tags = gtk_text_iter_get_tags(iter);  // lowest priority first
        for (GSList* t = tags; t; t = t->next) {
            gboolean set = FALSE;
            GdkRGBA* rgba = nullptr;
            g_object_get(t->data, "foreground-set", &set, "foreground-rgba", &rgba, nullptr);
            if (set && rgba) {
                if (auto index = indexOfColor(*rgba); index && *index < sourceStyleClasses().size())
                    found = sourceStyleClasses()[*index].second;
            }
            if (rgba)
                gdk_rgba_free(rgba);
        }
        g_slist_free(tags);
        return found;
    }
};

GtkSourceTokenizer::GtkSourceTokenizer() : impl_(std::make_unique<Impl>()) {
    gtk_source_init();
    impl_->schemes = loadClassScheme();
    impl_->languages = loadLanguages(impl_->schemaDir);
    if (impl_->schemes)
        impl_->scheme = gtk_source_style_scheme_manager_get_scheme(impl_->schemes.get(), kSchemeId);
}

GtkSourceTokenizer::~GtkSourceTokenizer() = default;

std::optional<std::string_view> GtkSourceTokenizer::sourceLanguageId(std::string_view language) {
    for (const auto& [id, sourceId] : kSourceIds)
        if (id == language)
            return sourceId;
    return std::nullopt;
}

std::optional<std::vector<HighlightSpan>> GtkSourceTokenizer::tokenize(std::string_view code,
                                                                       std::string_view language) {
    GtkSourceBuffer* buffer = impl_->bufferFor(language);
    if (!buffer)
        return std::nullopt;

    // The buffer takes well-formed UTF-8 without NUL; line separators end lines for the
    // grammars. Each replacement keeps the character count, so offsets stay comparable.
    std::string text = text::toWellFormedUtf8(code);
    std::u16string units;
    units.reserve(text.size());
    std::string clean;
    clean.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto cp = text::decodeUtf8At(text, i);
        char32_t c = cp.codePoint;
        if (c == 0)
            c = ' ';
        else if (c == 0x2028 || c == 0x2029)
            c = '\n';
        text::appendUtf8(clean, c);
        units.push_back(c > 0xFFFF ? u'\xD800' : static_cast<char16_t>(c));
        if (c > 0xFFFF)
            units.push_back(u'\xDC00');
        i += cp.size;
    }
    // UTF-16 offset of each character, for characters outside the basic plane.
    std::vector<std::size_t> utf16At;
    utf16At.reserve(units.size() + 1);
    for (std::size_t u = 0; u < units.size(); ++u)
        if (units[u] < 0xDC00 || units[u] > 0xDFFF)
            utf16At.push_back(u);
    utf16At.push_back(units.size());

    auto* textBuffer = GTK_TEXT_BUFFER(buffer);
    gtk_text_buffer_set_text(textBuffer, clean.c_str(), static_cast<gint>(clean.size()));
    GtkTextIter start, end;
    gtk_text_buffer_get_bounds(textBuffer, &start, &end);
    gtk_source_buffer_ensure_highlight(buffer, &start, &end);

    std::vector<HighlightSpan> spans;
    GtkTextIter it = start;
    while (!gtk_text_iter_is_end(&it)) {
        GtkTextIter next = it;
        gtk_text_iter_forward_to_tag_toggle(&next, nullptr);
        const std::string_view cls = impl_->classAt(&it);
        const auto from = static_cast<std::size_t>(gtk_text_iter_get_offset(&it));
        const auto to = static_cast<std::size_t>(gtk_text_iter_get_offset(&next));
        if (!cls.empty() && from < to && to < utf16At.size()) {
            const std::size_t s = utf16At[from], e = utf16At[to];
            if (!spans.empty() && spans.back().end == s && spans.back().className == cls)
                spans.back().end = e;
            else
                spans.push_back({s, e, std::string(cls)});
        }
        it = next;
    }
    // Free the text; the buffer stays for the next block of this language.
    gtk_text_buffer_set_text(textBuffer, "", 0);
    return spans;
}

}  // namespace kestrova::thought_editor::code
