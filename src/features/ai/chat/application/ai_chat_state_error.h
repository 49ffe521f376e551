// A failure of the chat's own state that the user sees as it is (a cloud model chosen while
// cloud AI cannot be used): the reply shows its text instead of a generic failure.
#pragma once

#include <stdexcept>

namespace kestrova::ai {

class AiChatStateError : public std::logic_error {
  public:
    using std::logic_error::logic_error;
};

}  // namespace kestrova::ai
