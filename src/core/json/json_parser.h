// The parser behind json_reader.h: one pass over the text that builds the value directly,
// copying runs of plain string bytes at once instead of feeding a token buffer byte by byte (the
// library's own lexer spends most of its time there on the large payloads sync moves). It accepts
// and produces exactly what nlohmann's parser does: the same grammar, a leading byte order mark,
// strict UTF-8 in strings, surrogate pairs in escapes, integers as unsigned or signed with a
// fall-back to double on overflow, a non-finite double refused, and a repeated key keeping its
// first place with the last value. Only json_reader.cpp calls it.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace kestrova::json_detail {

enum class ParseOutcome { ok, malformed, tooDeep };

// Parses the whole text into `out`; containers nested deeper than `maxDepth` give tooDeep as
// soon as the first one is met.
template <class J>
ParseOutcome parseJsonText(std::string_view text, int maxDepth, J& out);

// The same grammar for a text that must be one object, handing each member to `member` instead
// of storing it; an outcome other than ok for anything parseJsonText would not read as an object.
template <class J>
ParseOutcome parseJsonObjectMembers(std::string_view text, int maxDepth,
                                    const std::function<void(std::string&&, J&&)>& member);

// The same grammar for a text that should be one array, or one object whose member `key` is one,
// handing each item of that array to `item` instead of building the list. `restart` runs when
// the member comes again (the tree keeps the last: what was handed on before is to be dropped);
// `isList` says whether the text's list, as the tree would hold it, is an array. Items already
// handed on are to be dropped when the outcome is not ok.
template <class J>
ParseOutcome parseJsonListItems(std::string_view text, int maxDepth, std::string_view key,
                                const std::function<void(J&&)>& item,
                                const std::function<void()>& restart, bool& isList);

// parseJsonListItems without building the items: the whole text is checked as parseJsonText
// would read it, and each item of the list is handed on as its text.
ParseOutcome parseJsonListSpans(std::string_view text, int maxDepth, std::string_view key,
                                const std::function<void(std::string_view)>& item,
                                const std::function<void()>& restart, bool& isList);

}  // namespace kestrova::json_detail
