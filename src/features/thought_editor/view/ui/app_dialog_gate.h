// The one-at-a-time rule of the app's palette-style sheets: while one is open a further one is
// not shown. A process-wide object by nature (there is one screen to cover); the sheets that
// use it open and close it themselves.
#pragma once

namespace kestrova::thought_editor::view {

class AppDialogGate {
  public:
    // False (and nothing changes) while a sheet is open.
    static bool tryOpen();
    static void close();
    static bool isOpen();
};

}  // namespace kestrova::thought_editor::view
