#include "app/ui/notes_readable_gate.h"

#include <memory>
#include <utility>
#include <vector>

#include "core/async/main_loop.h"
#include "features/home_screen/providers/note_list_providers.h"

namespace kestrova::app {
namespace {

class NotesReadableGate : public std::enable_shared_from_this<NotesReadableGate> {
  public:
    explicit NotesReadableGate(ProviderContainer& container) : container_(container) {}

    void whenReadable(UniqueFunction<void()> then) {
        if (readable_) {
            then();
            return;
        }
        waiting_.push_back(std::move(then));
        if (listening_) {
            return;
        }
        listening_ = true;
        // Subscribed only now (the first frame): the home list has started its load by then,
        // and the gate changes nothing of the order in which it reads.
        subscription_ = container_.listen(
            notes::activeThoughtsProvider,
            [weak = weak_from_this()](const AsyncValue<notes::ListedThoughts>& value) {
                if (const auto self = weak.lock(); self && value.hasValue() && !value.hasError()) {
                    self->open();
                }
            },
            true);
    }

  private:
    void open() {
        if (readable_) {
            return;
        }
        readable_ = true;
        // Let go of the list after the notification that opened the gate has been delivered.
        runOnMain([self = shared_from_this()] { self->subscription_ = {}; });
        for (UniqueFunction<void()>& then : std::exchange(waiting_, {})) {
            then();
        }
    }

    ProviderContainer& container_;
    bool readable_ = false;
    bool listening_ = false;
    std::vector<UniqueFunction<void()>> waiting_;
    ProviderSubscription subscription_;
};

}  // namespace

void connectNotesReadableGate(RootServices& services, ProviderContainer& container) {
    auto gate = std::make_shared<NotesReadableGate>(container);
    services.whenNotesReadable = [gate](UniqueFunction<void()> then) {
        gate->whenReadable(std::move(then));
    };
}

}  // namespace kestrova::app
