/*
 * Lets a model settle what a message needs before it answers, in two ways that share the answers_
 * map. Either instructions() asks for a decide line and parseLine() reads it back, or
 * nextQuestion() hands out one question at a time and record() takes the reply. parseLine() also
 * goes through record(), so both ways validate, store and report alike. The route answer steers
 * the rest: it selects the later questions and can make the turn quick.
 */
#include "features/ai/harness/common/ai_turn_decisions.h"

#include <algorithm>

#include "core/text/case.h"
#include "core/text/regex.h"
#include "core/text/utf.h"
#include "core/text/whitespace.h"

namespace kestrova::ai {
namespace {

using text::Regex;
constexpr text::RegexOptions kAscii{.syntax = text::RegexSyntax::EcmaScript};

// Turns line breaks and runs of whitespace into single spaces, so a prompt of several lines fits
// the one-line quote in the enough question.
std::string collapse(std::string_view value) {
    static const Regex space(R"(\s+)", kAscii);
    return std::string(text::jsTrim(space.replaceAll(value, " ")));
}

}  // namespace

std::string AiDecisionQuestion::answerFor(std::string_view reply) const {
    static const Regex word(R"([a-z0-9][a-z0-9._-]*)", kAscii);
    const auto lowered = text::toLower(reply);
    const auto m = word.search(lowered);
    if (!m)
        return defaultAnswer;
    std::string w(m->group());
    // The pattern takes dots, hyphens and underscores because they may occur inside a name, so a
    // sentence's final dot has to be cut here. The word starts with a letter or digit, so it can't
    // end up empty.
    while (!w.empty() && (w.back() == '.' || w.back() == '_' || w.back() == '-'))
        w.pop_back();
    return std::find(answers.begin(), answers.end(), w) != answers.end() ? w : defaultAnswer;
}

AiTurnDecisions::AiTurnDecisions(bool reasoning, bool hasHistory, bool memoryPresent,
                                 std::string prompt, std::vector<AiPromptSkill> skills,
                                 Listener listener)
    : reasoning_(reasoning),
      hasHistory_(hasHistory),
      memoryPresent_(memoryPresent),
      prompt_(std::move(prompt)),
      skills_(std::move(skills)),
      listener_(std::move(listener)) {}

// The keys written here must be the ones parseLine() looks for, and the values the ones question()
// accepts. Follow-up is listed even without history, whereas questions() leaves it out then.
std::string AiTurnDecisions::instructions() const {
    std::vector<std::string> l = {
        "# Before you answer",
        "Start every reply with one line that settles what the latest message needs, then go "
        "on. The user never sees this line. Example:",
        "<decide>followup=no route=chat length=short</decide>",
        "Keys, in this order:",
        "- followup: does it follow up on our earlier messages? yes, no.",
        "- route: chat (a greeting, small talk, or a general question you can answer yourself), "
        "notes (something about the user, their notes, what you remember of them, or your "
        "earlier chats), or write (a new note, or a change to a note).",
    };
    // The same flag guards the memory=yes rule further down, so a key and its rule appear together
    // or not at all. Skills and depth are paired the same way.
    if (memoryPresent_) {
        l.push_back(
            "- memory, only when route is notes: does what you remember already answer it? yes, "
            "no.");
    }
    if (!skills_.empty()) {
        std::string names;
        for (const auto& s : skills_)
            names += s.name + ", ";
        // Each name brings its own comma, so skills a and b read "a, b, none."
        l.push_back("- skill, only when route is notes or write: which skill fits: " + names +
                    "none.");
    }
    l.push_back("- length: short, medium, long.");
    if (reasoning_)
        l.push_back("- depth, only when route is not chat: quick, deep.");
    l.push_back("Then do what you decided:");
    l.push_back("- route=chat: answer directly, without tools.");
    l.push_back("- route=notes: the answer comes from what you remember or from the notes.");
    l.push_back("- route=write: read what you need, then propose the note or the change.");
    if (memoryPresent_) {
        l.push_back(
            "- memory=yes: answer from memory without a lookup, and say that you remember it.");
    }
    if (!skills_.empty())
        l.push_back("- skill=<name>: load it with skill_view and follow its steps.");
    l.push_back(
        "- length=short: a few sentences. length=medium: a few short paragraphs. length=long: a "
        "full, structured answer.");
    if (reasoning_)
        l.push_back("- depth=quick: go ahead without more reasoning.");
    l.push_back(
        "After tool results, start the next reply with <decide>enough=yes</decide> when they "
        "answer the request, then write the answer, or with <decide>enough=no</decide>, then make "
        "the next lookup.");
    std::string out;
    for (const auto& line : l)
        out += (out.empty() ? "" : "\n") + line;
    return out;
}

// Defaults lean towards more work: an unreadable reply means notes, no answer in memory, deep
// thought and results not yet sufficient. The lookup count is read for the enough question alone.
AiDecisionQuestion AiTurnDecisions::question(AiDecision decision, int lookups) const {
    switch (decision) {
        case AiDecision::followUp:
            return {decision,
                    "Does it follow up on our last messages? yes or no:",
                    {"yes", "no"},
                    "no"};
        case AiDecision::route:
            return {decision,
                    "chat: a greeting, small talk, or a general question I can answer myself.\n"
                    "notes: something about the user, their notes, what I remember of them, or "
                    "our earlier chats.\nwrite: a new note, or a change to a note.\nIt needs:",
                    {"chat", "notes", "write"},
                    "notes"};
        case AiDecision::memory:
            return {decision,
                    "Does my MEMORY or USER PROFILE already hold the answer itself? yes or no:",
                    {"yes", "no"},
                    "no"};
        case AiDecision::skill: {
            std::string text = "My skills:\n";
            std::vector<std::string> names;
            for (std::size_t i = 0; i < skills_.size(); ++i) {
                // The explicit std::string is needed because two character pointers can't be
                // added.
                text += (i ? "\n" : "") + std::string("- ") + skills_[i].name + ": " +
                        AiHarnessPrompts::clipDescription(skills_[i].description);
                names.push_back(skills_[i].name);
            }
            names.emplace_back("none");
            return {decision, text + "\nWhich one fits it? Its name, or none:", names, "none", 16};
        }
        case AiDecision::length:
            return {decision,
                    "How long should my answer be? short, medium, or long:",
                    {"short", "medium", "long"},
                    "medium"};
        case AiDecision::depth:
            return {decision,
                    "Does it need careful thought? quick or deep:",
                    {"quick", "deep"},
                    "deep"};
        case AiDecision::enough:
            break;
    }
    std::string text = lookups == 1 ? "I have made 1 lookup"
                                    : "I have made " + std::to_string(lookups) + " lookups";
    if (const auto p = collapse(prompt_); !p.empty()) {
        // The local variable text doesn't hide the namespace here, as name lookup before the
        // double colon skips variables.
        const auto clipped = text::utf16Length(p) > 160 ? text::utf16Substring(p, 0, 160) + "…" : p;
        text += " for \"" + clipped + "\"";
    }
    return {decision, text + ". Do the results answer it? yes or no:", {"yes", "no"}, "no"};
}

// With history, memory, skills and reasoning all present, a notes route asks follow-up, route,
// memory, skill, length and depth; write drops memory, and chat keeps just follow-up, route and
// length. Enough is not in the list, since it depends on tool results.
std::vector<AiDecisionQuestion> AiTurnDecisions::questions() const {
    std::vector<AiDecisionQuestion> out;
    if (hasHistory_)
        out.push_back(question(AiDecision::followUp));
    out.push_back(question(AiDecision::route));
    // route() reports notes while nothing is recorded, so without this stop the questions for
    // notes would be listed before the route is known.
    if (!answers_.contains(AiDecision::route))
        return out;
    const auto r = route();
    if (r == AiTurnRoute::notes && memoryPresent_)
        out.push_back(question(AiDecision::memory));
    if (r != AiTurnRoute::chat && !skills_.empty())
        out.push_back(question(AiDecision::skill));
    out.push_back(question(AiDecision::length));
    if (reasoning_ && r != AiTurnRoute::chat)
        out.push_back(question(AiDecision::depth));
    return out;
}

// Rebuilds the list on each call, so a newly recorded route takes effect at once; none means that
// the list is fully answered. The list is a temporary, which is why an element can be moved out.
std::optional<AiDecisionQuestion> AiTurnDecisions::nextQuestion() const {
    for (auto& q : questions()) {
        if (!answers_.contains(q.decision))
            return std::move(q);
    }
    return std::nullopt;
}

AiTurnRoute AiTurnDecisions::route() const {
    const auto it = answers_.find(AiDecision::route);
    if (it == answers_.end())
        return AiTurnRoute::notes;
    if (it->second == "chat")
        return AiTurnRoute::chat;
    return it->second == "write" ? AiTurnRoute::write : AiTurnRoute::notes;
}

// An unanswered depth is not quick, because an empty optional compares unequal to the text.
bool AiTurnDecisions::isQuick() const {
    return route() == AiTurnRoute::chat || answer(AiDecision::depth) == "quick";
}

std::optional<std::string> AiTurnDecisions::answer(AiDecision decision) const {
    const auto it = answers_.find(decision);
    return it == answers_.end() ? std::nullopt : std::optional(it->second);
}

// Words an answer as the model's own next step, in the first person like the questions, so that
// record() can join both into one passage. The rules in instructions() say the same in the second
// person and should change along with these.
std::string AiTurnDecisions::meaning(AiDecision decision, const std::string& a) const {
    switch (decision) {
        case AiDecision::followUp:
            return a == "yes" ? "So its subject comes from our earlier messages."
                              : "So it starts a new subject.";
        case AiDecision::route:
            if (a == "chat")
                return "So I answer directly, without tools.";
            if (a == "write")
                return "So I read what I need, then propose the note or the change.";
            return "So the answer comes from what I remember or from the notes.";
        case AiDecision::memory:
            return a == "yes"
                       ? "So I answer from memory, without a lookup, and say that I remember it."
                       : "So I look it up with my tools before I answer. search matches "
                         "meaning, so I search for what the user asks about.";
        case AiDecision::skill:
            for (const auto& s : skills_) {
                if (s.name == a) {
                    return "So I follow its steps:\n" + std::string(text::jsTrim(s.content));
                }
            }
            // Covers "none" as well as a name that is not in the list.
            return "So I work with my tools directly.";
        case AiDecision::length:
            if (a == "short")
                return "So I keep it to a few sentences.";
            if (a == "long")
                return "So I write a full, structured answer.";
            return "So I answer in a few short paragraphs.";
        case AiDecision::depth:
            return a == "quick" ? "So I go ahead without more reasoning."
                                : "So I think it through first.";
        case AiDecision::enough:
            break;
    }
    return a == "yes" ? "So I write the answer now." : "So I make the next lookup.";
}

std::string AiTurnDecisions::record(const AiDecisionQuestion& q, std::string_view reply) {
    const auto a = q.answerFor(reply);
    answers_[q.decision] = a;
    // Called after the answer is stored, so a listener that asks for route() or nextQuestion()
    // already sees it.
    if (listener_)
        listener_(q.decision, a);
    return q.text + " " + a + ". " + meaning(q.decision, a) + "\n";
}

std::string AiTurnDecisions::parseLine(std::string_view line, int lookups) {
    // Allows an equals sign or a colon, with whitespace around it. A value stops at an angle
    // bracket, so a closing tag right after it is not taken in.
    static const Regex pair(R"(([a-z_]+)\s*[=:]\s*([a-z0-9._-]+))", kAscii);
    const auto lowered = text::toLower(line);
    std::string explanation;
    for (const auto& m : pair.findAll(lowered)) {
        const auto key = m.group(1);
        std::optional<AiDecision> d;
        if (key == "followup" || key == "follow_up")
            d = AiDecision::followUp;
        if (key == "route")
            d = AiDecision::route;
        if (key == "memory")
            d = AiDecision::memory;
        // Without skills the question would offer nothing but "none", so the key is passed over.
        if (key == "skill" && !skills_.empty())
            d = AiDecision::skill;
        if (key == "length")
            d = AiDecision::length;
        if (key == "depth")
            d = AiDecision::depth;
        if (key == "enough")
            d = AiDecision::enough;
        // The first answer to a key stands, whether from this line or earlier; enough may be
        // overwritten, since it is settled anew after tool results.
        if (!d || (*d != AiDecision::enough && answers_.contains(*d)))
            continue;
        // The value is checked like a reply to the question, so route=other is recorded as notes.
        explanation += record(question(*d, lookups), m.group(2));
    }
    return explanation;
}

}  // namespace kestrova::ai
