/*
 * Turns a dialog's first response into a coroutine's result.
 */
#include "design/widgets/dialog_response.h"

#include <memory>

#include "core/async/completer.h"

namespace kestrova::design {

Task<int> dialogResponse(Gtk::Dialog* dialog) {
    Completer<int> answer;
    // Shared because the handler needs the connection, which has its value only after connect
    // returns.
    auto connection = std::make_shared<sigc::connection>();
    *connection = dialog->signal_response().connect([answer, connection](int response) mutable {
        connection->disconnect();
        answer.complete(response);
    });
    dialog->show();
    const int response = co_await answer.future();
    co_return response;
}

}  // namespace kestrova::design
