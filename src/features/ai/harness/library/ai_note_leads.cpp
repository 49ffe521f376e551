// What the model was shown that points elsewhere (links on read lines, an insight's sources),
// and the read offers built from it and from the searches of the turn.
#include <algorithm>
#include <set>

#include "core/text/regex.h"
#include "core/text/whitespace.h"
#include "features/ai/harness/library/ai_note_library.h"

namespace kestrova::ai {

namespace {

// Matches three forms: [[label|target]] in groups 1 and 2, [label](address) in groups 3 and 4, and
// a bare address in group 5. A labelled link begins before its address, so the search takes it
// whole and does not report the address again.
const text::Regex& noteLink() {
    static const text::Regex re(
        R"(\[\[([^\[\]|]*)\|([^\[\]]+?)\]\]|\[([^\]]*)\]\(kestrova://thought/([^\s)]+)\)|kestrova://thought/([^\s)\]"\\]+))",
        {.syntax = text::RegexSyntax::EcmaScript});
    return re;
}

}  // namespace

// Gathers the notes that the shown lines link to, then the sources if the note is an insight. The
// result covers this call alone, while leads_ collects over all calls for nextSteps.
std::vector<AiNoteLead> AiNoteLibrary::collectLeads(
    const AiNoteIndex& index, std::int64_t noteId,
    const std::vector<std::pair<int, std::string>>& shown) {
    std::vector<AiNoteLead> found;
    // Drops links from the note to itself and keeps the first lead for each note. Links are added
    // before sources, so a source that is also linked on a shown line stays a link.
    const auto add = [&](AiNoteLead lead) {
        if (lead.noteId == noteId)
            return;
        if (std::any_of(found.begin(), found.end(),
                        [&](const AiNoteLead& l) { return l.noteId == lead.noteId; }))
            return;
        found.push_back(std::move(lead));
    };
    for (const auto& [number, lineText] : shown) {
        for (const auto& m : noteLink().findAll(lineText)) {
            // A bare address has no label, so resolveLinkTarget can then go by the id alone.
            std::string_view label = m.matched(1) ? m.group(1) : m.matched(3) ? m.group(3) : "";
            std::string_view target = m.matched(2)   ? m.group(2)
                                      : m.matched(4) ? m.group(4)
                                                     : m.group(5);
            const auto linked = index.resolveLinkTarget(target, text::trim(label));
            if (!linked)
                continue;
            add({*linked, index.pathOf(*linked).value_or(""), noteId, AiLeadKind::link, number});
        }
    }
    const auto* note = index.noteEntry(noteId);
    if (note && note->isInsight) {
        auto sources = AiNoteIndex::newestFirst(index.sourcesOf(noteId));
        // Keeps the number cut off for describeLeads: 23 sources give 20 leads at most and 3 in
        // moreSources_.
        if (static_cast<int>(sources.size()) > kSourceLeads)
            moreSources_[noteId] = static_cast<int>(sources.size()) - kSourceLeads;
        for (std::size_t i = 0; i < sources.size() && i < kSourceLeads; ++i) {
            add({sources[i]->id, index.pathOf(sources[i]->id).value_or(""), noteId,
                 AiLeadKind::source, std::nullopt});
        }
    }
    // A note already in leads_ keeps its earlier lead, and with it the reason that nextSteps will
    // show. The returned list still contains it.
    for (const auto& lead : found) {
        if (std::none_of(leads_.begin(), leads_.end(),
                         [&](const AiNoteLead& l) { return l.noteId == lead.noteId; }))
            leads_.push_back(lead);
    }
    return found;
}

// Writes the links with their line numbers, then the sources, and leaves out a section that has no
// leads. It expects the result of one collectLeads call.
std::string AiNoteLibrary::describeLeads(const std::vector<AiNoteLead>& leads) const {
    std::string out;
    const auto links = std::count_if(leads.begin(), leads.end(),
                                     [](const auto& l) { return l.kind == AiLeadKind::link; });
    if (links > 0) {
        out += "\nLinks on these lines:\n";
        for (const auto& l : leads) {
            if (l.kind == AiLeadKind::link)
                out += std::to_string(l.line.value_or(0)) + " → " + l.path + "\n";
        }
    }
    const auto first = std::find_if(leads.begin(), leads.end(),
                                    [](const auto& l) { return l.kind == AiLeadKind::source; });
    if (first != leads.end()) {
        out +=
            "\nThis insight sums up other notes, its sources, newest first. The details are in "
            "them: read one for its details.\n";
        for (const auto& l : leads) {
            if (l.kind == AiLeadKind::source)
                out += "- " + l.path + "\n";
        }
        // The first source lead tells which insight the list belongs to, and so which count to
        // look up. One lookup is enough because the sources of one call share their fromNoteId.
        if (const auto it = moreSources_.find(first->fromNoteId);
            it != moreSources_.end() && it->second > 0)
            out += "- " + std::to_string(it->second) + " more. Search for one by name.\n";
    }
    return out;
}

// Offers unread notes, leads before search hits, then a search, and an answer once a note has been
// read.
std::vector<AiNextStep> AiNoteLibrary::nextSteps(const AiNoteIndex& index) const {
    std::vector<AiNextStep> steps;
    std::set<std::int64_t> offered;
    int reads = 0;
    // A note without a path, already offered or in readNotes_ is passed over without using up one
    // of the kReadOffers places. Notes that are only in readLog_ stay on offer, since search puts
    // its hits there merely to show a line.
    const auto offer = [&](std::int64_t noteId, std::string why) {
        const auto path = index.pathOf(noteId);
        if (!path || reads >= kReadOffers || offered.contains(noteId) ||
            std::find(readNotes_.begin(), readNotes_.end(), noteId) != readNotes_.end())
            return;
        offered.insert(noteId);
        ++reads;
        steps.push_back({AiNextStepKind::read, *path, std::move(why)});
    };
    for (const auto& lead : leads_) {
        const auto* from = index.noteEntry(lead.fromNoteId);
        const std::string title = from ? from->title : std::string();
        offer(lead.noteId, (lead.kind == AiLeadKind::link ? "linked from " : "source of ") + title);
    }
    // The newest search comes first, with its hits in their own order. With three leads offered
    // and four new hits, the first two hits fill the five places.
    for (auto it = searchLog_.rbegin(); it != searchLog_.rend(); ++it) {
        for (const auto id : it->noteIds)
            offer(id, "search hit");
    }
    steps.push_back({AiNextStepKind::search, "", ""});
    if (!readNotes_.empty())
        steps.push_back({AiNextStepKind::answer, "", ""});
    return steps;
}

}  // namespace kestrova::ai
