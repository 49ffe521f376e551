/*
 * Turns source notes, insight titles and citation numbers into display strings, and groups and
 * counts sources. The functions keep no state: rows, folders and the current time come in as
 * arguments. Markers and grouping both rest on isCitedSource, so a row marked "[n]" is also one
 * that lands in the cited group.
 */
#include "features/insights/logic/insight_source_labels.h"

#include <algorithm>
#include <array>

#include "core/text/utf.h"
#include "core/text/whitespace.h"

namespace kestrova::insights {

namespace {

constexpr std::array<const char*, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Months count from 1 and the table from 0, so month 3 reads index 2, "Mar". The caller converts
// to local time first.
std::string monthDay(const DateTime& local) {
    return std::string(kMonths[static_cast<std::size_t>(local.month() - 1)]) + " " +
           std::to_string(local.day());
}

// Missing and blank text both become empty, which leaves callers a single test for falling back.
std::string trimmed(const std::optional<std::string>& text) {
    return text ? std::string(text::trim(*text)) : std::string();
}

}  // namespace

bool isCitedSource(const db::Thought& source) {
    // A quick-absorbed source is background even if it has a number. A true result guarantees the
    // number is present, which sourceMarker and the sort in groupSources rely on when they
    // dereference it.
    return !source.sourceQuickAbsorbed && source.sourceCitationNumber.has_value();
}

bool isProcessedSource(const db::Thought& source) {
    return source.ingestedAt.has_value();
}

std::string sourceMarker(const db::Thought& source) {
    if (!isCitedSource(source)) {
        return "\u2022";
    }
    return "[" + std::to_string(*source.sourceCitationNumber) + "]";
}

std::string sourceTitle(const db::Thought& source) {
    if (auto title = trimmed(source.title); !title.empty()) {
        return title;
    }
    if (auto preview = trimmed(source.preview); !preview.empty()) {
        return preview;
    }
    const std::string plain(text::trim(source.bodyPlaintext));
    if (plain.empty()) {
        return "Untitled source";
    }
    // Just body text is shortened; title and preview return above at full length. A text of 80
    // units stays whole, one of 81 becomes its first 80 plus the ellipsis.
    if (text::utf16Length(plain) <= static_cast<std::size_t>(kSourceTitleLimit)) {
        return plain;
    }
    return text::utf16Substring(plain, 0, kSourceTitleLimit) + "\u2026";
}

std::string sourceFolderLabel(const db::Thought& source,
                              const std::map<std::int64_t, db::River>& liveFolders) {
    if (source.riverId) {
        // An unknown id and a folder flagged deleted both fall through to "Home", like a source
        // without a folder.
        const auto found = liveFolders.find(*source.riverId);
        if (found != liveFolders.end() && !found->second.deleted) {
            return found->second.name;
        }
    }
    return "Home";
}

std::string sectionAbsorbedLabel(const std::optional<DateTime>& absorbedAt, const DateTime& now) {
    if (!absorbedAt) {
        return "absorbed";
    }
    const DateTime local = absorbedAt->toLocal();
    std::string label = monthDay(local);
    // Both years are taken in local time, since they can differ from UTC around New Year: 23:30
    // UTC on 31 December 2024 is already 2025 at UTC+1.
    if (local.year() != now.toLocal().year()) {
        label += ", " + std::to_string(local.year());
    }
    return label;
}

std::string ingestAbsorbedLabel(const std::optional<DateTime>& absorbedAt) {
    if (!absorbedAt) {
        return "absorbed";
    }
    const DateTime local = absorbedAt->toLocal();
    return "absorbed " + monthDay(local) + ", " + std::to_string(local.year());
}

SourceGroups groupSources(std::vector<db::Thought> sources) {
    SourceGroups groups;
    for (auto& source : sources) {
        (isCitedSource(source) ? groups.cited : groups.background).push_back(std::move(source));
    }
    // Stable, so equal numbers keep their input order: 2, 1, 2 becomes 1, then the first 2, then
    // the second.
    std::stable_sort(groups.cited.begin(), groups.cited.end(),
                     [](const db::Thought& a, const db::Thought& b) {
                         return *a.sourceCitationNumber < *b.sourceCitationNumber;
                     });
    auto absorbed = [](const db::Thought& t) { return t.absorbedAt.value_or(t.createdAt); };
    std::stable_sort(
        groups.background.begin(), groups.background.end(),
        [&](const db::Thought& a, const db::Thought& b) { return absorbed(a) < absorbed(b); });
    return groups;
}

std::string ProcessingSummary::text() const {
    return std::to_string(processed) + "/" + std::to_string(total) + " processed";
}

ProcessingSummary processingSummary(const std::vector<db::Thought>& sources) {
    ProcessingSummary summary;
    // An empty list gives "0/0 processed", which complete() does not count as complete.
    summary.total = static_cast<int>(sources.size());
    summary.processed =
        static_cast<int>(std::count_if(sources.begin(), sources.end(), isProcessedSource));
    return summary;
}

std::string sourceChipText(const std::optional<std::string>& insightTitle) {
    // A title of spaces alone trims to empty and reads "Untitled insight" too.
    const std::string title = trimmed(insightTitle);
    return "Source of: " + (title.empty() ? std::string("Untitled insight") : title);
}

std::string twinEditorTitle(std::optional<int> citationNumber) {
    std::string title = "Ingest source";
    if (citationNumber) {
        title += " \u00b7 [" + std::to_string(*citationNumber) + "]";
    }
    return title;
}

}  // namespace kestrova::insights
