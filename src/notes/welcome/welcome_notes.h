// The three welcome notes a new installation starts with, written once into an empty library
// (a marker file remembers it), and removed again after the first cloud download as long as the
// user never edited them. An untouched welcome note still names "welcome-notes" as its writer.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/async/task.h"
#include "db/app_database.h"
#include "db/gen/thoughts.h"

namespace kestrova::notes {

inline constexpr const char* kWelcomeNotesWriter = "welcome-notes";

struct WelcomeNote {
    std::string title;
    std::string body;
};

// In the order they are written; the last is the newest.
const std::vector<WelcomeNote>& welcomeNotes();

bool isUntouchedWelcomeNote(const db::Thought& note);

class WelcomeNotesMarker {
  public:
    virtual ~WelcomeNotesMarker() = default;
    virtual bool exists() = 0;
    virtual void markSeeded() = 0;
};

// The file "welcome_notes_seeded" in the application-support folder.
class FileWelcomeNotesMarker final : public WelcomeNotesMarker {
  public:
    static constexpr const char* kFileName = "welcome_notes_seeded";
    explicit FileWelcomeNotesMarker(std::function<std::filesystem::path()> directory);
    bool exists() override;
    void markSeeded() override;

  private:
    std::function<std::filesystem::path()> directory_;
};

class WelcomeNotesSeeder {
  public:
    using SignedInCheck = std::function<Task<bool>()>;

    WelcomeNotesSeeder(db::AppDatabase& database, std::shared_ptr<WelcomeNotesMarker> marker,
                       SignedInCheck isSignedIn);

    // True when the notes were written now.
    Task<bool> seedIfNeeded();
    // seedIfNeeded with every failure logged and answered false.
    Task<bool> run();

  private:
    db::AppDatabase& db_;
    std::shared_ptr<WelcomeNotesMarker> marker_;
    SignedInCheck isSignedIn_;
};

class WelcomeNotesCleanup {
  public:
    explicit WelcomeNotesCleanup(db::AppDatabase& database) : db_(database) {}
    // The number of untouched welcome notes tombstoned; 0 on any failure.
    Task<std::int64_t> run();

  private:
    db::AppDatabase& db_;
};

}  // namespace kestrova::notes
