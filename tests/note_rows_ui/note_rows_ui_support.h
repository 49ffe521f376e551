// A home screen on a small database of notes made for the row tests, and helpers to point at a
// part of a note row and take screenshots.
#pragma once

#include <gtest/gtest.h>

#include "home_screen_ui/home_ui_support.h"
#include "notes/providers/repository_providers.h"

namespace kestrova::home::testing {

class NoteRowsUi : public HomeUiTest {
  protected:
    std::unique_ptr<HomeRig> start(const std::string& name, int width = 1400, int height = 820) {
        return std::make_unique<HomeRig>(freshFile(name), width, height, false);
    }

    notes::ThoughtsRepository& repo(HomeRig& rig) {
        return *rig.container().read(notes::thoughtsRepositoryProvider);
    }

    std::int64_t note(HomeRig& rig, std::string title, std::string body = {}) {
        return runUntilComplete(repo(rig).create(std::move(title), {.body = std::move(body)}));
    }

    std::optional<db::Thought> stored(HomeRig& rig, std::int64_t id) {
        return runUntilComplete(repo(rig).getThoughtById(id));
    }

    // Waits until the list shows the note; its entry index.
    int entryOf(HomeRig& rig, std::int64_t id) {
        gtk_test::pumpUntil([&] { return rig.screen().list().thoughtIndex(id) >= 0; }, 5000);
        return rig.screen().list().thoughtIndex(id);
    }

    // Moves the real pointer to a point of a note row (row coordinates).
    void pointAtRow(HomeRig& rig, std::int64_t id, double x, double y) {
        NoteListView& list = rig.screen().list();
        const Gdk::Rectangle r = list.rowRect(entryOf(rig, id));
        gtk_test::pointerTo(GTK_WIDGET(list.canvas().gobj()), static_cast<int>(x),
                            r.get_y() + static_cast<int>(y));
        gtk_test::pump(120);
    }

    void click() {
        gtk_test::button(true);
        gtk_test::button(false);
        gtk_test::pump(200);
    }

    void screenshot(Gtk::Window& window, const std::string& name) {
        window.queue_draw();
        gtk_test::pump(150);
        auto shot = design::gallery::drawWindow(window);
        ASSERT_TRUE(shot);
        design::gallery::saveArtifact(shot, name);
    }
};

}  // namespace kestrova::home::testing
