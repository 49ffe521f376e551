/*
 * Keeps the hearts and the wild cat's skin in memory, mirrors them to the preferences and
 * reconciles them with what other devices know. The controller loads once on construction, drawing
 * and storing a skin if none is there. Later changes come through addHeart() or adoptStored(),
 * which write the keys first and then tell the listener. mergeFriendship() applies the same skin
 * rule, takesSkin(), to plain records without touching the store.
 */
#include "features/festive/companion_friendship.h"

#include <algorithm>
#include <array>

#include "core/prefs/preferences_store.h"

namespace kestrova::festive {

namespace {

// Applied to whatever comes from the store or another device, so that a stray value such as 9 or
// -1 becomes 3 or 0 before it is narrowed to int.
std::int64_t clampHearts(std::int64_t n) {
    return std::clamp<std::int64_t>(n, 0, 3);
}

// b's skin replaces a's when drawn earlier, or at the same time with a name that sorts first.
bool takesSkin(const std::string& aSkin, std::int64_t aAt, const std::string& bSkin,
               std::int64_t bAt) {
    // The name breaks a tie so that two devices comparing the same pair settle on the same skin
    // whichever side each starts from: at equal times "black" beats "curly" on both.
    return bAt < aAt || (bAt == aAt && bSkin < aSkin);
}

}  // namespace

CompanionFriendshipRecord mergeFriendship(const CompanionFriendshipRecord& a,
                                          const CompanionFriendshipRecord& b) {
    CompanionFriendshipRecord out = a;
    out.bat = std::max(a.bat, b.bat);
    out.cat = std::max(a.cat, b.cat);
    // Skin and time move together in either branch; mixing one record's skin with the other's time
    // would spoil later comparisons. A skin without a time counts as drawn at 0, earlier than any
    // positive time.
    if (!a.wildCatSkin) {
        out.wildCatSkin = b.wildCatSkin;
        out.wildCatSkinAt = b.wildCatSkinAt;
    } else if (b.wildCatSkin && takesSkin(*a.wildCatSkin, a.wildCatSkinAt.value_or(0),
                                          *b.wildCatSkin, b.wildCatSkinAt.value_or(0))) {
        out.wildCatSkin = b.wildCatSkin;
        out.wildCatSkinAt = b.wildCatSkinAt;
    }
    return out;
}

CompanionFriendshipController::CompanionFriendshipController(
    std::shared_ptr<PreferencesStore> prefs, Sources sources)
    : prefs_(std::move(prefs)), sources_(std::move(sources)) {
    // No listener can be set yet, so the first load is silent; the owner reads value() instead.
    load();
}

void CompanionFriendshipController::load() {
    std::int64_t bat = clampHearts(prefs_->getInt(kBatFriendshipKey).value_or(0));
    if (bat < 3 && prefs_->getBool(kAlwaysShowBatKey).value_or(false)) {
        // A user who already kept the bat is its friend.
        bat = 3;
        prefs_->setInt(kBatFriendshipKey, 3);
    }
    const auto stored = prefs_->getString(kWildSkinKey);
    // A missing name and an unknown one are treated alike: a new skin is drawn below and replaces
    // it.
    const auto skin = stored ? catSkinFromName(*stored) : std::nullopt;
    if (skin) {
        value_.wildCatSkin = *skin;
        wildCatSkinAt_ = prefs_->getInt(kWildSkinAtKey).value_or(0);
    } else {
        // The draw becomes an index into the four skins, so a source returning a number out of
        // range must not reach past the array.
        const int drawn = std::clamp(sources_.drawSkin(), 0, 3);
        value_.wildCatSkin = kCatSkins[drawn];
        wildCatSkinAt_ = sources_.nowMillis();
        // Stored at once, so the next start finds this skin and its time instead of drawing again.
        prefs_->setString(kWildSkinKey, catSkinName(value_.wildCatSkin));
        prefs_->setInt(kWildSkinAtKey, wildCatSkinAt_);
    }
    value_.bat = static_cast<int>(bat);
    value_.cat = static_cast<int>(clampHearts(prefs_->getInt(kCatFriendshipKey).value_or(0)));
}

void CompanionFriendshipController::reload() {
    // Cleared first so that nothing of the previous account survives in memory. The listener is
    // told even when the value turns out the same.
    value_ = {};
    wildCatSkinAt_ = 0;
    load();
    publish();
}

CompanionFriendshipRecord CompanionFriendshipController::record() const {
    return {value_.bat, value_.cat, std::string(catSkinName(value_.wildCatSkin)), wildCatSkinAt_};
}

int CompanionFriendshipController::addHeart(FestiveCompanion companion) {
    // A reference into value_, so the assignment below updates the right count for either
    // companion.
    int& hearts = companion == FestiveCompanion::bat ? value_.bat : value_.cat;
    const int n = static_cast<int>(clampHearts(hearts + 1));
    const bool changed = n != hearts;
    hearts = n;
    // Written even when the count was already 3; the listener hears only of a real change.
    prefs_->setInt(companion == FestiveCompanion::bat ? kBatFriendshipKey : kCatFriendshipKey, n);
    if (changed) {
        publish();
    }
    return n;
}

bool CompanionFriendshipController::adoptStored(std::int64_t bat, std::int64_t cat,
                                                std::optional<CatSkin> skin,
                                                std::optional<std::int64_t> skinAt) {
    const std::int64_t at = skinAt.value_or(0);
    // A skin equal to the current one is not a change, whatever its time. Otherwise, with ginger
    // drawn at 200 here, black drawn at 100 is taken and black drawn at 300 is not.
    const bool takeSkin = skin && *skin != value_.wildCatSkin &&
                          takesSkin(std::string(catSkinName(value_.wildCatSkin)), wildCatSkinAt_,
                                    std::string(catSkinName(*skin)), at);
    // Clamped before the comparison: with 2 hearts here, a row saying 1 leaves 2 and a row saying
    // 7 gives 3.
    const int newBat = static_cast<int>(std::max<std::int64_t>(value_.bat, clampHearts(bat)));
    const int newCat = static_cast<int>(std::max<std::int64_t>(value_.cat, clampHearts(cat)));
    if (newBat == value_.bat && newCat == value_.cat && !takeSkin) {
        // Nothing is written or announced here, so adopting the same row again causes no further
        // round of updates.
        return false;
    }
    if (takeSkin) {
        value_.wildCatSkin = *skin;
        wildCatSkinAt_ = at;
    }
    value_.bat = newBat;
    value_.cat = newCat;
    // Stored before publishing, so a listener that reads the keys finds the new values.
    writeAll();
    publish();
    return true;
}

void CompanionFriendshipController::writeAll() {
    prefs_->setInt(kBatFriendshipKey, value_.bat);
    prefs_->setInt(kCatFriendshipKey, value_.cat);
    prefs_->setString(kWildSkinKey, catSkinName(value_.wildCatSkin));
    prefs_->setInt(kWildSkinAtKey, wildCatSkinAt_);
}

void CompanionFriendshipController::publish() {
    if (listener_) {
        listener_(value_);
    }
}

void resetFriendshipKeys(PreferencesStore& prefs) {
    for (std::string_view key :
         {kBatFriendshipKey, kCatFriendshipKey, kWildSkinKey, kWildSkinAtKey}) {
        prefs.remove(key);
    }
}

std::string_view friendshipStageText(FestiveCompanion companion, int hearts) {
    static constexpr std::array<std::string_view, 4> kBat{
        "Hangs about now and then. Offer it a fig when it drops one.",
        "Took a fig from you. Still keeps one eye open.",
        "Lingers when you are near. Almost yours.", "Your bat, for good. Choose it above."};
    static constexpr std::array<std::string_view, 4> kCat{
        "Strolls by some days. Drag it the fish that falls.",
        "Sniffed your hand and ate the fish. Curious.",
        "Sits a little closer every time. One more fish.", "Your cat, for good. Choose it above."};
    // Clamped because the count indexes the four texts directly.
    const auto i = static_cast<std::size_t>(std::clamp(hearts, 0, 3));
    return companion == FestiveCompanion::bat ? kBat[i] : kCat[i];
}

std::string friendshipCardLabel(FestiveCompanion companion, int hearts) {
    const int h = std::clamp(hearts, 0, 3);
    // Appended piece by piece: g++ 12 misreads the chain of temporaries as out of bounds.
    std::string label(companion == FestiveCompanion::bat ? "Bat" : "Cat");
    label += " friendship: ";
    label += std::to_string(h);
    label += " of 3 hearts. ";
    label += friendshipStageText(companion, h);
    return label;
}

}  // namespace kestrova::festive
