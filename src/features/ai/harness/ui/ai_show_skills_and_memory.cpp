#include <memory>

#include <glibmm/main.h>
#include <gtkmm/dialog.h>

#include "features/ai/harness/ui/ai_skills_and_memory_view.h"

namespace kestrova::ai {
namespace {

// Shows `widget` over `window` as a modal dialog, or as a page when the window is narrow;
// the returned function closes it (later, on the main loop, so a handler may call it).
std::function<void()> presentAdaptive(Gtk::Window& window, Gtk::Widget& widget, bool asPage,
                                      const AiPagePresenter& pushPage) {
    if (asPage) {
        return pushPage(widget);
    }
    // The dialog's own close handler holds its owner; the idle reset after a close breaks that
    // cycle once no handler of the dialog still runs.
    auto holder = std::make_shared<std::unique_ptr<Gtk::Dialog>>(std::make_unique<Gtk::Dialog>());
    Gtk::Dialog* dialog = holder->get();
    dialog->set_modal(true);
    dialog->set_transient_for(window);
    dialog->set_decorated(false);
    dialog->get_content_area()->pack_start(widget, Gtk::PACK_EXPAND_WIDGET);
    auto closed = std::make_shared<bool>(false);
    auto close = [holder, closed] {
        if (*closed) {
            return;
        }
        *closed = true;
        (*holder)->hide();
        Glib::signal_idle().connect_once([holder] { holder->reset(); });
    };
    dialog->signal_delete_event().connect([close](GdkEventAny*) {
        close();
        return true;
    });
    dialog->show_all();
    return close;
}

}  // namespace

void showSkillsAndMemory(Gtk::Window& window, AiSkillsAndMemoryViewPorts ports,
                         AiPagePresenter pushPage) {
    const bool asPage = pushPage && showsAsPage(window);
    if (!ports.confirm) {
        ports.confirm = dialogConfirm(&window);
    }
    auto closeList = std::make_shared<std::function<void()>>();
    auto listPtr = std::make_shared<AiSkillsAndMemoryView*>(nullptr);
    ports.openSkill = [&window, ports, pushPage, asPage, listPtr](
                          const AiSkill& skill, AiSkillOrigin origin, SensitiveSide side) {
        auto closeDetail = std::make_shared<std::function<void()>>();
        auto* detail = Gtk::make_managed<AiSkillDetailView>(
            skill, origin, side, asPage, ports,
            [closeDetail, listPtr, name = skill.name, origin](bool removed) {
                if (*closeDetail)
                    (*closeDetail)();
                if (removed && *listPtr) {
                    (*listPtr)->skillRemoved(name, origin == AiSkillOrigin::changedBuiltIn);
                }
            });
        *closeDetail = presentAdaptive(window, *detail, asPage, pushPage);
    };
    auto* list = Gtk::make_managed<AiSkillsAndMemoryView>(asPage, ports, [closeList, listPtr] {
        *listPtr = nullptr;
        if (*closeList)
            (*closeList)();
    });
    *listPtr = list;
    *closeList = presentAdaptive(window, *list, asPage, pushPage);
}

}  // namespace kestrova::ai
