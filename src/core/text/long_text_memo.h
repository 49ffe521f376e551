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
        const std::size_t hash = std::hash<std::string_view>{}(text);
        {
            std::lock_guard lock(mutex_);
            for (const Entry& e : entries_) {
                if (e.size == text.size() && e.hash == hash) {
                    return e.value;
                }
            }
        }
        Value value = work(text);
        keep(text.size(), hash, value);
        return value;
    }

    // Remembers what a caller worked out from `text` itself (a parse that served two readers).
    void put(std::string_view text, Value value) {
        if (text.size() >= minBytes_) {
            keep(text.size(), std::hash<std::string_view>{}(text), std::move(value));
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
