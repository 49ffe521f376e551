// The terms the app last put to the signed-in user on its own in this run, shared by the shell's
// legal prompt and the home's first-sync setup: documents one of them asked about and the user
// put off are not brought up again by the other (a sign-in, a resume and the setup after it all
// look at the same account within seconds). Kept in memory only, so the next start asks again;
// forgotten when the signed-in user changes. What the user starts (a sync, the settings card)
// asks regardless. One per application.
#pragma once

#include <optional>
#include <string>
#include <utility>

namespace kestrova::app {

class LegalPromptMemory {
  public:
    // `key` is the user and the documents' versions (`legalPromptKey`).
    bool asked(const std::string& key) const { return key_ == key; }
    void remember(std::string key) { key_ = std::move(key); }
    void forget() { key_.reset(); }
    const std::optional<std::string>& key() const { return key_; }

  private:
    std::optional<std::string> key_;
};

}  // namespace kestrova::app
