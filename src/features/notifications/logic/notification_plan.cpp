/*
 * Works out which notifications a set of notes calls for, and at what times. CandidatePlanner
 * takes the notes one by one through add, derives event, due and reminder times from the
 * preferences, and passes each to PlanBuilder. The builder compares the time with one fixed `now`
 * and files it as a candidate, as a marker for a past occurrence, or drops it. The result is read
 * with plan or moved out with take, and candidateIds gives a candidate list its distinct numeric
 * ids.
 */
#include "features/notifications/logic/notification_plan.h"

#include <algorithm>
#include <functional>
#include <memory_resource>
#include <unordered_map>
#include <unordered_set>

#include <cctype>
#include "features/notifications/logic/notification_texts.h"

namespace kestrova::notifications {

namespace {

constexpr auto minutes(std::int64_t m) {
    return std::chrono::minutes(m);
}

// Collects the plan for one pass. It keeps only a reference to the pending keys, so the caller's
// set must outlive it.
class PlanBuilder {
  public:
    PlanBuilder(const DateTime& now, const PendingKeys& pendingKeys,
                std::optional<DateTime> missedBefore, std::size_t mostCandidates)
        : now_(now), pendingKeys_(pendingKeys), missedBefore_(missedBefore), index_(&arena_) {
        // Never reallocated: the index holds views of the candidates' keys.
        plan.candidates.reserve(mostCandidates);
        index_.reserve(mostCandidates);
    }

    // Files one occurrence by its time. A future one becomes a candidate. One more than
    // kRecordAfterSeconds past becomes a marker, and a reminder older than missedBefore_ is listed
    // as missed too. The key is built from sync id, type and time, so masking a sensitive note's
    // texts leaves it unchanged.
    void add(const SchedulableThought& note, const char* type, const DateTime& fireAt,
             const std::string& title, const std::string& body) {
        const bool masked = note.sensitive;
        std::string key = occurrenceKey(*note.syncId, type, fireAt);
        if (!fireAt.isAfter(now_)) {
            if (now_.difference(fireAt) > std::chrono::seconds(kRecordAfterSeconds)) {
                if (std::string_view(type) == "reminder" && missedBefore_ &&
                    fireAt.isBefore(*missedBefore_)) {
                    plan.missedReminders.push_back(
                        {key, fireAt, masked ? kMaskedTitle : title, masked ? kMaskedBody : body});
                }
                plan.markers.push_back(
                    {std::move(key), *note.syncId, type, fireAt.toUtc(), now_.toUtc()});
                return;
            }
            // Just past, up to and including the limit: it stays a candidate only if its key is
            // already pending, and otherwise it is dropped without a marker.
            if (!pendingKeys_.contains(key)) {
                return;
            }
        }
        plan.candidates.push_back(
            {std::move(key), fireAt, masked ? kMaskedTitle : title, masked ? kMaskedBody : body});
        // The candidate is pushed first so that the view used as index key points at the string
        // stored in the list. For a repeat, the index keeps its view of the earlier entry, which
        // is why the later one can be popped.
        const auto [found, inserted] =
            index_.try_emplace(plan.candidates.back().key, plan.candidates.size() - 1);
        if (!inserted) {
            // The same occurrence again (a repeated sync id): the later note's texts win, in
            // the earlier one's place.
            NotificationCandidate& earlier = plan.candidates[found->second];
            NotificationCandidate& later = plan.candidates.back();
            earlier.fireAt = later.fireAt;
            earlier.title = std::move(later.title);
            earlier.body = std::move(later.body);
            plan.candidates.pop_back();
        }
    }

    CandidatePlan plan;

  private:
    DateTime now_;
    const PendingKeys& pendingKeys_;
    std::optional<DateTime> missedBefore_;
    // The index's nodes live as long as the pass's plan and go all at once.
    std::pmr::monotonic_buffer_resource arena_;
    // Maps a key to its position in plan.candidates. It is declared after arena_ so that it is
    // destroyed before the memory it uses.
    std::pmr::unordered_map<std::string_view, std::size_t> index_;
};

// Only `a` is lowered, so `b` must be given in lower case: "Done" matches "done". The cast keeps
// negative char values out of tolower, where they are undefined.
bool equalsAscii(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == y;
           });
}

// Joins the primary lead with the additional ones, without negatives or repeats, largest first so
// the earliest notification leads. Additional {60, 1440, -1, 60} with primary 0 gives {1440, 60,
// 0}. The sort has to come before unique, which only drops neighbours.
std::vector<std::int64_t> dueLeads(const NotificationPreferences& p) {
    std::vector<std::int64_t> leads = p.dueAdditionalLeadMinutes;
    leads.push_back(p.duePrimaryLeadMinutes);
    std::erase_if(leads, [](std::int64_t m) { return m < 0; });
    std::sort(leads.begin(), leads.end(), std::greater<>());
    leads.erase(std::unique(leads.begin(), leads.end()), leads.end());
    return leads;
}

}  // namespace

// A negative lead counts as zero: 09:00 with a lead of 15 gives 08:45, and with -5 it stays 09:00.
DateTime reminderFireAt(const DateTime& reminderAt, std::int64_t reminderLeadMinutes) {
    return reminderAt - minutes(std::max<std::int64_t>(reminderLeadMinutes, 0));
}

// State of one pass, with its own copy of the preferences. Members initialise in declaration
// order, so leads must stay above builder, and reminderLead above reminderText.
struct CandidatePlanner::Parts {
    Parts(const std::vector<SchedulableThought>& notes, const NotificationPreferences& p,
          const DateTime& now, const PendingKeys& pendingKeys, std::optional<DateTime> missedBefore)
        : p(p),
          leads(dueLeads(p)),
          eventText(eventBody(p.eventLeadMinutes)),
          reminderLead(std::max<std::int64_t>(p.reminderLeadMinutes, 0)),
          reminderText(reminderBody(std::nullopt, reminderLead)),
          builder(now, pendingKeys, missedBefore, mostCandidates(notes, leads.size())) {
        for (const std::int64_t lead : leads) {
            deadlineTexts.push_back(deadlineBody(lead));
        }
    }

    // Each note's candidates at most, counted first so the list never grows.
    static std::size_t mostCandidates(const std::vector<SchedulableThought>& notes,
                                      std::size_t leadCount) {
        // Switched-off kinds and closed notes are counted too, so this is an upper bound. A note
        // with a start date and a due date under three leads counts 1 + 3 = 4.
        std::size_t most = 0;
        for (const SchedulableThought& note : notes) {
            most += (note.startDate ? 1 : 0) + (note.dueDate ? leadCount : 0) +
                    (note.reminderAt ? 1 : 0);
        }
        return most;
    }

    NotificationPreferences p;
    std::vector<std::int64_t> leads;
    // The texts that depend on the preferences only, made once for the whole pass.
    std::string eventText;
    // Runs parallel to leads: entry i is the text for lead i.
    std::vector<std::string> deadlineTexts;
    std::int64_t reminderLead;
    std::string reminderText;
    std::string body;
    PlanBuilder builder;
};

CandidatePlanner::CandidatePlanner(const std::vector<SchedulableThought>& notes,
                                   const NotificationPreferences& preferences, const DateTime& now,
                                   const PendingKeys& pendingKeys,
                                   std::optional<DateTime> missedBefore)
    : parts_(std::make_unique<Parts>(notes, preferences, now, pendingKeys, missedBefore)) {}

CandidatePlanner::~CandidatePlanner() = default;

// Pass only notes from the list given to the constructor, each entry once, because the reserved
// room was counted from that list. A note without a sync id is skipped, as its occurrences could
// have no key.
void CandidatePlanner::add(const SchedulableThought& note) {
    if (!note.syncId || note.syncId->empty()) {
        return;
    }
    Parts& s = *parts_;
    const NotificationPreferences& p = s.p;
    const std::string title = displayTitle(note.title, note.preview);
    // The two closed states are ASCII words: an ASCII-insensitive compare finds them.
    const bool closed = equalsAscii(note.status, "done") || equalsAscii(note.status, "cancelled");
    // A lead that moves a time out of the date range names no moment to notify at.
    try {
        // Events do not look at `closed`, so a done or cancelled note still gets its event
        // notification, unlike due dates and reminders.
        if (p.eventEnabled && note.startDate) {
            s.builder.add(note, "event", *note.startDate - minutes(p.eventLeadMinutes), title,
                          s.eventText);
        }
        if (p.dueEnabled && !closed && note.dueDate) {
            // One candidate per lead: due at 12:00 with leads {60, 0} gives 11:00 and 12:00.
            for (std::size_t i = 0; i < s.leads.size(); ++i) {
                s.builder.add(note, "due", *note.dueDate - minutes(s.leads[i]), title,
                              s.deadlineTexts[i]);
            }
        }
        if (p.reminderEnabled && !closed && note.reminderAt) {
            const bool plain = !note.reminderContext || note.reminderContext->empty();
            if (!plain) {
                s.body = reminderBody(note.reminderContext, s.reminderLead);
            }
            s.builder.add(note, "reminder", reminderFireAt(*note.reminderAt, s.reminderLead), title,
                          plain ? s.reminderText : s.body);
        }
    } catch (const std::out_of_range&) {
    }
}

const CandidatePlan& CandidatePlanner::plan() const {
    return parts_->builder.plan;
}

// Call this last: the index still refers to positions in the list that has been moved away, so no
// add may follow.
CandidatePlan CandidatePlanner::take() {
    return std::move(parts_->builder.plan);
}

// Gives one id per candidate, in the same order and without repeats. If two keys both yield 7, the
// first keeps 7 and the second is hashed again with "#1" added, then "#2", until an id is free. An
// id can therefore depend on the candidates before it.
std::vector<int> candidateIds(const std::vector<NotificationCandidate>& candidates) {
    std::vector<int> ids;
    ids.reserve(candidates.size());
    std::pmr::monotonic_buffer_resource arena;
    std::pmr::unordered_set<int> given(&arena);
    given.reserve(candidates.size());
    for (const NotificationCandidate& candidate : candidates) {
        int id = notificationIdFor(candidate.key);
        for (int n = 1; given.contains(id); ++n) {
            id = notificationIdFor(candidate.key + "#" + std::to_string(n));
        }
        given.insert(id);
        ids.push_back(id);
    }
    return ids;
}

}  // namespace kestrova::notifications
