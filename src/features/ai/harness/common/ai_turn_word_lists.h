// The fixed English and Norwegian phrasings the turn planner looks for, used exactly as listed
// (entries keep their spaces).
#pragma once

#include <string_view>

namespace kestrova::ai::AiWordLists {

// Checked before toolAndNotes, where a hit makes isSearchRequest return false. Entries here and in
// the other lists must be lower case, because the message is lowered first and the comparison is
// exact.
inline constexpr std::string_view webSearch[] = {"search the web", "search the internet",
                                                 "search online",  "web search",
                                                 "google it",      "google for"};

// Matched anywhere in the normalised message, so "my note" already covers "my notes". The trailing
// space in "the note " demands a following word and keeps "the notebook" out: "delete the note
// about tea" matches, but "delete the note" does not, because trimming removes any space at its
// end.
inline constexpr std::string_view toolAndNotes[] = {"search tool",
                                                    "use search",
                                                    "use the search",
                                                    "use rag",
                                                    "retrieval",
                                                    "you have a tool",
                                                    "you have tools",
                                                    "use the tool",
                                                    "use your tool",
                                                    "use the function",
                                                    "use your function",
                                                    "call the function",
                                                    "look it up yourself",
                                                    "kestrova",
                                                    "my notes",
                                                    "my note",
                                                    "my thought",
                                                    "my thoughts",
                                                    "in my notes",
                                                    "in my thought",
                                                    "note titled",
                                                    "thought titled",
                                                    "note called",
                                                    "thought called",
                                                    "the note ",
                                                    "the thought ",
                                                    "what did i write",
                                                    "what do my notes say",
                                                    "based on my notes",
                                                    "search for",
                                                    "search my",
                                                    "search our",
                                                    "search notes",
                                                    "find note",
                                                    "find notes",
                                                    "find the note",
                                                    "find the thought",
                                                    "find my",
                                                    "look up",
                                                    "look inside",
                                                    "look in the",
                                                    "look at the note",
                                                    "look at the thought",
                                                    "read the note",
                                                    "read the thought",
                                                    "open the note",
                                                    "open the thought"};

// These broad words count only beside the whole word "river" or "rivers", which isFolderListing
// tests first. "Show me the garden river" therefore asks for an overview, while "show me a recipe"
// gets nothing from this list. A hit sets the overview flag and does not by itself set the notes
// flag.
inline constexpr std::string_view folderListing[] = {
    "thought title", "thoughts in", "notes in", "inside the",    "inside my",  "recent",
    "newest",        "oldest",      "created",  "modified",      "edited",     "list",
    "show",          "report",      "summary",  "summarize",     "summarise",  "overview",
    "review",        "analyze",     "analyse",  "tell me about", "what is in", "what's in"};

// A hit asks for an overview, and for notes too when the message also has "i", "me" or "my" as a
// word. "What happened today" sets the overview flag alone; "catch me up" sets both. An entry
// added here therefore widens two results at once.
inline constexpr std::string_view recentWork[] = {"lately",
                                                  "recently",
                                                  "this week",
                                                  "last week",
                                                  "this month",
                                                  "last month",
                                                  "these days",
                                                  "past few days",
                                                  "past week",
                                                  "recent thought",
                                                  "recent note",
                                                  "recent work",
                                                  "upcoming",
                                                  "today",
                                                  "tomorrow",
                                                  "yesterday",
                                                  "what have i been",
                                                  "what i have been",
                                                  "what am i working on",
                                                  "what was i working on",
                                                  "been writing",
                                                  "been thinking",
                                                  "been up to",
                                                  "catch me up",
                                                  "summarize my",
                                                  "summarise my",
                                                  "overview of my"};

// Has the same effect as recentWork, for requests about many notes that mention no time. "Which
// rivers are there" gives an overview without notes, while "group my ideas" gives both because of
// "my".
inline constexpr std::string_view collection[] = {
    "my rivers",       "what rivers",   "which rivers", "list my",    "all my notes",
    "all my thoughts", "my compendium", "combine into", "merge into", "into an insight",
    "group my",        "organize my",   "organise my"};

// Tested at the start of the message, unlike the other lists, so "well, what do i need" gets no
// match here. The closing space is part of the test: without it, "what do i" would also match
// "what do insects eat".
inline constexpr std::string_view personalOpenings[] = {
    "what are my ",      "what is my ",   "what do i ",    "what am i ",
    "tell me about my ", "summarize my ", "summarise my ", "explain my "};

// A hit anywhere sets the notes flag but not the overview flag, so "my values" asks for notes
// alone. Phrases such as "who am i" get the overview as well, through selfQuestionPattern in the
// planner. Longer entries that contain a shorter one, as "what are my beliefs" contains "my
// beliefs", add no further matches.
inline constexpr std::string_view personal[] = {"my beliefs",
                                                "what are my beliefs",
                                                "what do i believe",
                                                "my values",
                                                "my ongoing projects",
                                                "my projects",
                                                "what are my ongoing projects",
                                                "what do i care about",
                                                "who am i",
                                                "what kind of person am i",
                                                "about myself",
                                                "about me",
                                                "describe me",
                                                "know about me",
                                                "what do you know about me",
                                                "search my chats",
                                                "search our chats",
                                                "based on our chat",
                                                "what is uke",
                                                "what's uke"};

// A space inside an entry selects how it is matched. Entries with one are searched as substrings,
// so "more detail" covers "more details"; the others must equal a whole word. The message is split
// at characters other than a to z, digits and whitespace, so a single-word entry containing an
// apostrophe or "å" could never match.
inline constexpr std::string_view followUp[] = {
    "it",         "that",     "this",    "them",     "those",       "these",        "again",
    "instead",    "yes",      "yeah",    "yep",      "ok",          "okay",         "sure",
    "please do",  "go ahead", "go on",   "continue", "keep going",  "do it",        "try again",
    "retry",      "you can",  "you do",  "you have", "more detail", "more details", "and then",
    "what about", "why not",  "now what"};

// Searched in text that is trimmed and lowered but not collapsed, so the spacing inside an entry
// has to match the message exactly. A hit sets createsNote, which is enough for the engine to
// choose the deep profile.
inline constexpr std::string_view createNote[] = {
    "create a thought",      "create thought",
    "make a thought",        "draft a thought",
    "new thought",           "save this as a thought",
    "save it as a thought",  "turn this into a thought",
    "turn it into a thought"};

// Consulted when attachments, notes and length have not already decided. Entries match inside
// longer words, so "plan" accepts "planning" and "how" is also found in "show". One hit makes even
// a short message thorough: "compare tea and coffee" has four words and still gets the deep
// profile.
inline constexpr std::string_view thoroughWork[] = {
    "analyze", "compare",     "synthesize", "summarize", "explain", "why",   "how",   "build",
    "study",   "cheat sheet", "guide",      "plan",      "report",  "draft", "revise"};

}  // namespace kestrova::ai::AiWordLists
