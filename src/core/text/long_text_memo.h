// What was worked out from a long text, remembered by the text's length and hash, so the same
// megabytes are not parsed again by the next reader: a long note's save, the note list's read of
// its row and the recap's count each decoded the same body JSON (seven parses of a 1 MB note per
// key). Texts shorter than the threshold are not remembered (a parse costs less than the hash).
// A handful of entries, newest first; safe from any thread.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string_view>
#include <utility>

namespace kestrova::text {

// What a memo finds a text by, for a caller that looks one text up in two memos: it is hashed once.
struct LongTextKey {
    std::size_t size = 0;
    std::size_t hash = 0;
    static LongTextKey of(std::string_view text) {
        return {text.size(), std::hash<std::string_view>{}(text)};
    }
};

template <typename Value>
class LongTextMemo {
  public:
    explicit LongTextMemo(std::size_t minBytes, std::size_t capacity = 8)
        : minBytes_(minBytes), capacity_(capacity) {}

    // The remembered value for `text`, or `work(text)` (remembered when the text is long).
    template <typename Work>
    Value get(std::string_view text, Work&& work) {
        if (text.size() < minBytes_) {
            return work(text);
        }
        return get(LongTextKey::of(text), text, std::forward<Work>(work));
    }

    // Remembers what a caller worked out from `text` itself (a parse that served two readers).
    void put(std::string_view text, Value value) {
        if (text.size() >= minBytes_) {
            put(LongTextKey::of(text), std::move(value));
        }
    }

    // The same with the text's key worked out by the caller, who looks the text up in two memos.
    template <typename Work>
    Value get(const LongTextKey& key, std::string_view text, Work&& work) {
        if (key.size < minBytes_) {
            return work(text);
        }
        {
            std::lock_guard lock(mutex_);
            for (const Entry& e : entries_) {
                if (e.size == key.size && e.hash == key.hash) {
                    return e.value;
                }
            }
        }
        Value value = work(text);
        keep(key.size, key.hash, value);
        return value;
    }
    void put(const LongTextKey& key, Value value) {
        if (key.size >= minBytes_) {
            keep(key.size, key.hash, std::move(value));
        }
    }

  private:
    void keep(std::size_t size, std::size_t hash, Value value) {
        std::lock_guard lock(mutex_);
        entries_.push_front({size, hash, std::move(value)});
        if (entries_.size() > capacity_) {
            entries_.pop_back();
        }
    }

    struct Entry {
        std::size_t size;
        std::size_t hash;
        Value value;
    };
    std::size_t minBytes_;
    std::size_t capacity_;
    std::mutex mutex_;
    std::deque<Entry> entries_;
};

}  // namespace kestrova::text
