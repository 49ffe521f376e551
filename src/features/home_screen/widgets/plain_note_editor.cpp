// The stand-in editor of the editor pane (see editor_pane.h).
#include <glibmm/main.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/textview.h>

#include <memory>

#include "core/async/task.h"
#include "core/log/debug_log.h"
#include "features/home_screen/providers/note_list_providers.h"
#include "features/home_screen/widgets/editor_pane.h"
#include "notes/providers/repository_providers.h"
#include "notes/services/body_forms.h"

namespace kestrova::home {

namespace {

// Counted from the last change, since each change restarts the timer: steady typing puts the save
// off until a pause.
constexpr int kSaveDelayMs = 500;

// Shows one note as plain wrapped text, its first line the title and the rest the body. Edits mark
// it dirty and are written after a pause, or by the destructor when the editor goes first.
class PlainNoteEditor : public Gtk::ScrolledWindow {
  public:
    PlainNoteEditor(ProviderContainer& container, std::int64_t thoughtId) : container_(container) {
        set_name("plain-note-editor");
        // Not NEVER across: a text view asks for its laid-out width as its minimum, which would
        // widen the window once several panes stand side by side; wrapped text needs no scrollbar.
        set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_AUTOMATIC);
        text_.set_wrap_mode(Gtk::WRAP_WORD_CHAR);
        text_.set_left_margin(32);
        text_.set_right_margin(32);
        text_.set_top_margin(28);
        text_.set_bottom_margin(28);
        text_.set_pixels_below_lines(4);
        add(text_);
        // The stored note, once: later edits here are the source of truth.
        subscription_ = container_.listen(
            notes::thoughtByIdProvider(thoughtId),
            [this](const AsyncValue<std::optional<db::Thought>>& value) {
                const auto* note = value.valueOrNull();
                // Values without a note are passed over until one arrives. After that loaded_
                // blocks every later value, which would otherwise replace the text being typed and
                // move the cursor.
                if (loaded_ || note == nullptr || !note->has_value()) {
                    return;
                }
                loaded_ = true;
                note_ = **note;
                const std::string title = note_.title.value_or("");
                const std::string body = note_.bodyPlaintext;
                // set_text emits the buffer's changed signal before it returns; this flag keeps
                // filling in the stored text from counting as an edit and scheduling a save.
                loading_ = true;
                // The inverse of the split in save(): title "Milk" and body "2 litres" become two
                // lines, while an empty body adds no newline. A missing title with a body leaves
                // the first line empty.
                text_.get_buffer()->set_text(body.empty() ? title : title + "\n" + body);
                text_.get_buffer()->place_cursor(text_.get_buffer()->end());
                loading_ = false;
            },
            true);
        text_.get_buffer()->signal_changed().connect([this] {
            if (!loading_) {
                scheduleSave();
            }
        });
    }

    ~PlainNoteEditor() override {
        // The timer goes first because its callback uses this; an edit still waiting for it is
        // then written at once. A clean editor writes nothing.
        saveTimer_.disconnect();
        if (dirty_) {
            save();
        }
    }

    Gtk::TextView& text() { return text_; }

  private:
    void scheduleSave() {
        dirty_ = true;
        saveTimer_.disconnect();
        // Returning false makes the timeout run once; the next edit sets a new one.
        saveTimer_ = Glib::signal_timeout().connect(
            [this] {
                save();
                return false;
            },
            kSaveDelayMs);
    }

    void save() {
        // Until the note has arrived note_ is only a default value, and saving it would write a
        // record that is not the stored note.
        if (!loaded_) {
            return;
        }
        dirty_ = false;
        const std::string text = text_.get_buffer()->get_text();
        // With no newline, find gives npos, so the whole text becomes the title and the body is
        // empty. "Milk\n2 litres\neggs" gives the title "Milk" and the body "2 litres\neggs". The
        // newline byte cannot be part of a longer UTF-8 character, so the cut never splits one.
        const auto lineEnd = text.find('\n');
        // Starts from the note as loaded, so the fields not set below are written with their
        // loaded values.
        db::Thought next = note_;
        next.title = text.substr(0, lineEnd);
        const notes::StoredBodyForms forms = notes::storedBodyFormsFromMarkdown(
            lineEnd == std::string::npos ? std::string() : text.substr(lineEnd + 1));
        next.body = forms.body;
        next.bodyJson = forms.bodyJson;
        next.bodyFormat = forms.bodyFormat;
        next.bodyPlaintext = forms.bodyPlaintext;
        auto repository = container_.read(notes::thoughtsRepositoryProvider);
        // Not waited for: the repository keeps the save running after the editor is gone.
        detachedSave(repository, std::move(next));
    }

    // Static, with its arguments taken by value: the coroutine keeps its own repository pointer
    // and note, and touches nothing of an editor that may be gone when it resumes. A
    // std::exception ends in the log, not in the caller.
    static Task<void> saveTask(std::shared_ptr<notes::ThoughtsRepository> repository,
                               db::Thought note) {
        try {
            auto saving = repository->updateThought(std::move(note));
            co_await std::move(saving);
        } catch (const std::exception& e) {
            debugLog(std::string("Saving a note failed: ") + e.what());
        }
    }

    static void detachedSave(std::shared_ptr<notes::ThoughtsRepository> repository,
                             db::Thought note) {
        spawn(saveTask(std::move(repository), std::move(note)), "plain editor save");
    }

    // Must outlive the editor, whose destructor may still read the repository from it.
    ProviderContainer& container_;
    Gtk::TextView text_;
    db::Thought note_;
    bool loaded_ = false;
    bool loading_ = false;
    bool dirty_ = false;
    sigc::connection saveTimer_;
    // Declared last, so destroyed first, before the text view and the note its listener writes to.
    ProviderSubscription subscription_;
};

}  // namespace

std::unique_ptr<Gtk::Widget> makePlainNoteEditor(ProviderContainer& container,
                                                 std::int64_t thoughtId) {
    return std::make_unique<PlainNoteEditor>(container, thoughtId);
}

}  // namespace kestrova::home
