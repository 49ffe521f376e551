// The friendship of the festive bat and cat: hearts (0..3, a friend for good at 3) and the wild
// cat's skin, kept under four preference keys on this device and in one synced row so that every
// device of the account converges (hearts only grow; the earliest drawn skin wins).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "features/festive/cat_coat.h"

namespace kestrova {
class PreferencesStore;
}

namespace kestrova::festive {

inline constexpr std::string_view kBatFriendshipKey = "festive_bat_friendship_v1";
inline constexpr std::string_view kCatFriendshipKey = "festive_cat_friendship_v1";
inline constexpr std::string_view kWildSkinKey = "festive_cat_wild_skin_v1";
inline constexpr std::string_view kWildSkinAtKey = "festive_cat_wild_skin_at_v1";
inline constexpr std::string_view kAlwaysShowBatKey = "user_preferences_always_show_bat_v1";

enum class FestiveCompanion { bat, cat };

struct CompanionFriendship {
    int bat = 0;
    int cat = 0;
    CatSkin wildCatSkin = CatSkin::black;
    friend bool operator==(const CompanionFriendship&, const CompanionFriendship&) = default;
};

// The synced row's content.
struct CompanionFriendshipRecord {
    std::int64_t bat = 0;
    std::int64_t cat = 0;
    std::optional<std::string> wildCatSkin;
    std::optional<std::int64_t> wildCatSkinAt;
    friend bool operator==(const CompanionFriendshipRecord&,
                           const CompanionFriendshipRecord&) = default;
};

// `a` (the receiver) merged with `b`: the larger hearts, and the skin drawn first (equal times:
// the name that sorts first).
CompanionFriendshipRecord mergeFriendship(const CompanionFriendshipRecord& a,
                                          const CompanionFriendshipRecord& b);

// The holder of the friendship on this device, over the preferences store. `drawSkin` picks the
// wild skin of a fresh install (0..3) and `nowMillis` stamps it.
class CompanionFriendshipController {
  public:
    struct Sources {
        std::function<int()> drawSkin;
        std::function<std::int64_t()> nowMillis;
    };
    CompanionFriendshipController(std::shared_ptr<PreferencesStore> prefs, Sources sources);

    const CompanionFriendship& value() const { return value_; }
    std::int64_t wildCatSkinAt() const { return wildCatSkinAt_; }
    CompanionFriendshipRecord record() const;

    // One more heart (at most 3), stored; the new count.
    int addHeart(FestiveCompanion companion);
    // Takes what the synced row knows: hearts only grow, the earlier skin wins. True when the
    // value changed (all four keys are then written).
    bool adoptStored(std::int64_t bat, std::int64_t cat, std::optional<CatSkin> skin,
                     std::optional<std::int64_t> skinAt);
    // Reads the keys again (after an account change has reset them).
    void reload();

    void setListener(std::function<void(const CompanionFriendship&)> listener) {
        listener_ = std::move(listener);
    }

  private:
    void load();
    void writeAll();
    void publish();

    std::shared_ptr<PreferencesStore> prefs_;
    Sources sources_;
    CompanionFriendship value_;
    std::int64_t wildCatSkinAt_ = 0;
    std::function<void(const CompanionFriendship&)> listener_;
};

// On an account change: the previous account's hearts and skin leave this device before the
// holder reloads, so they are never pushed into the new account's row.
void resetFriendshipKeys(PreferencesStore& prefs);

// The settings card's texts.
std::string_view friendshipStageText(FestiveCompanion companion, int hearts);
std::string friendshipCardLabel(FestiveCompanion companion, int hearts);

}  // namespace kestrova::festive
