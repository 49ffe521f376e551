// The engine channel on which the launcher hands over a later start's arguments (see
// launcher/my_application.h): they go to `receiveLaterStart`, which keeps them until the
// application takes them.
#pragma once

namespace kestrova::engine {
class Messenger;
}

namespace kestrova::app {

void listenForLaterStarts(engine::Messenger& messenger);
void stopListeningForLaterStarts(engine::Messenger& messenger);

}  // namespace kestrova::app
