#include "features/notifications/logic/notification_plan.h"

#include <algorithm>
#include <functional>
#include <unordered_map>
#include <unordered_set>

#include <cctype>
#include "features/notifications/logic/notification_texts.h"

namespace kestrova::notifications {

namespace {

constexpr auto minutes(std::int64_t m) {
    return std::chrono::minutes(m);
}

class PlanBuilder {
  public:
    PlanBuilder(const DateTime& now, const std::set<std::string>& pendingKeys,
                std::optional<DateTime> missedBefore)
        : now_(now), pendingKeys_(pendingKeys), missedBefore_(missedBefore) {}

    void add(const SchedulableThought& note, const char* type, const DateTime& fireAt,
             std::string title, std::string body) {
        if (note.sensitive) {
            title = kMaskedTitle;
            body = kMaskedBody;
        }
        NotificationCandidate candidate{occurrenceKey(*note.syncId, type, fireAt), fireAt,
                                        std::move(title), std::move(body)};
        if (!fireAt.isAfter(now_)) {
            if (now_.difference(fireAt) > std::chrono::seconds(kRecordAfterSeconds)) {
                if (std::string_view(type) == "reminder" && missedBefore_ &&
                    fireAt.isBefore(*missedBefore_)) {
                    plan.missedReminders.push_back(candidate);
                }
                plan.markers.push_back(
                    {candidate.key, *note.syncId, type, fireAt.toUtc(), now_.toUtc()});
                return;
            }
            if (!pendingKeys_.contains(candidate.key)) {
                return;
            }
        }
        const auto [it, inserted] = index_.try_emplace(candidate.key, plan.candidates.size());
        if (inserted) {
            plan.candidates.push_back(std::move(candidate));
        } else {
            plan.candidates[it->second] = std::move(candidate);
        }
    }

    CandidatePlan plan;

  private:
    DateTime now_;
    const std::set<std::string>& pendingKeys_;
    std::optional<DateTime> missedBefore_;
    std::unordered_map<std::string, std::size_t> index_;
};

bool equalsAscii(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == y;
           });
}

std::vector<std::int64_t> dueLeads(const NotificationPreferences& p) {
    std::vector<std::int64_t> leads = p.dueAdditionalLeadMinutes;
    leads.push_back(p.duePrimaryLeadMinutes);
    std::erase_if(leads, [](std::int64_t m) { return m < 0; });
    std::sort(leads.begin(), leads.end(), std::greater<>());
    leads.erase(std::unique(leads.begin(), leads.end()), leads.end());
    return leads;
}

}  // namespace

DateTime reminderFireAt(const DateTime& reminderAt, std::int64_t reminderLeadMinutes) {
    return reminderAt - minutes(std::max<std::int64_t>(reminderLeadMinutes, 0));
}

CandidatePlan buildCandidates(const std::vector<SchedulableThought>& notes,
                              const NotificationPreferences& p, const DateTime& now,
                              const std::set<std::string>& pendingKeys,
                              std::optional<DateTime> missedBefore) {
    PlanBuilder builder(now, pendingKeys, missedBefore);
    const std::vector<std::int64_t> leads = dueLeads(p);
    for (const SchedulableThought& note : notes) {
        if (!note.syncId || note.syncId->empty()) {
            continue;
        }
        const std::string title = displayTitle(note.title, note.preview);
        // The two closed states are ASCII words: an ASCII-insensitive compare finds them.
        const bool closed =
            equalsAscii(note.status, "done") || equalsAscii(note.status, "cancelled");
        // A lead that moves a time out of the date range names no moment to notify at.
        try {
            if (p.eventEnabled && note.startDate) {
                builder.add(note, "event", *note.startDate - minutes(p.eventLeadMinutes), title,
                            eventBody(p.eventLeadMinutes));
            }
            if (p.dueEnabled && !closed && note.dueDate) {
                for (const std::int64_t lead : leads) {
                    builder.add(note, "due", *note.dueDate - minutes(lead), title,
                                deadlineBody(lead));
                }
            }
            if (p.reminderEnabled && !closed && note.reminderAt) {
                const std::int64_t lead = std::max<std::int64_t>(p.reminderLeadMinutes, 0);
                builder.add(note, "reminder", reminderFireAt(*note.reminderAt, lead), title,
                            reminderBody(note.reminderContext, lead));
            }
        } catch (const std::out_of_range&) {
        }
    }
    return std::move(builder.plan);
}

std::vector<std::pair<int, NotificationCandidate>> assignIds(
    std::vector<NotificationCandidate> candidates) {
    std::vector<std::pair<int, NotificationCandidate>> out;
    std::unordered_set<int> given;
    for (NotificationCandidate& candidate : candidates) {
        int id = notificationIdFor(candidate.key);
        for (int n = 1; given.contains(id); ++n) {
            id = notificationIdFor(candidate.key + "#" + std::to_string(n));
        }
        given.insert(id);
        out.emplace_back(id, std::move(candidate));
    }
    return out;
}

}  // namespace kestrova::notifications
