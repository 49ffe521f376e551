// Reading a long JSON list only for a few facts of each item, without building any value: the
// list is checked whole as tryReadJson would read it, and each item handed on as its text, which
// the helpers below then read without checking it again. For long texts read on every save (a
// note's editor ops), where building each item's value cost more than reading the text.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace kestrova {

// readJsonListItems (json_reader.h) with each item handed on as its text, from its first byte to
// its last, instead of its value: true exactly when tryReadJson would read the text, `isList` as
// there, `restart` when `key` comes again (the items given before are to be dropped). On false
// every item given must be dropped.
bool skimJsonListItems(std::string_view text, std::string_view key,
                       const std::function<void(std::string_view)>& item,
                       const std::function<void()>& restart, bool& isList);

// Readers of one value's text as skimJsonListItems hands it on (or any part of it that is a whole
// value). They trust the text: on any other text what they give is undefined.
namespace json_span {

enum class Kind { object, array, string, number, boolean, null };

Kind kindOf(std::string_view value);
bool isTrue(std::string_view value);
// A string's characters as the tree holds them: a view of the text itself when it holds no
// escape, else of `scratch`, which it overwrites.
std::string_view stringOf(std::string_view value, std::string& scratch);
// Each member of an object in text order (a repeated key comes again: the tree keeps the last
// value), its key decoded and its value as text.
void forEachMember(std::string_view object,
                   const std::function<void(std::string_view key, std::string_view value)>& member);

}  // namespace json_span
}  // namespace kestrova
