/*
 * Shows the app's commands as a searchable list and runs the chosen one. Typing stores the query
 * and calls refresh(), which ranks the commands afresh and hands them to the list controller; the
 * scaffold listens to that controller and redraws.
 */
#include "features/search/sheets/widgets/finder_sheets.h"

namespace kestrova::search {

CommandPaletteSheet::CommandPaletteSheet(std::function<std::vector<AppCommand>()> commands,
                                         std::shared_ptr<CommandRecency> recency,
                                         AppCommandContext context, std::function<void()> close)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL),
      commands_(std::move(commands)),
      recency_(std::move(recency)),
      context_(std::move(context)),
      close_(std::move(close)) {
    PaletteScaffoldOptions options{
        .hintText = "Run a command",
        .emptyText = "No command matches that.",
        .footer = {"↑↓ move · ↵ run · esc close", "Ctrl+O to open a thought"},
        .onQueryChanged =
            [this](const std::string& text) {
                query_ = text;
                refresh();
            },
        .onActivate =
            [this](const PaletteEntry& entry, bool) {
                // An entry whose payload is no command gives a null pointer here and is ignored.
                const auto* command = std::any_cast<AppCommand>(&entry.payload);
                if (command == nullptr) {
                    return;
                }
                // The palette closes first, so a command's own dialog or route is not under it.
                const AppCommand chosen = *command;
                // Copied, like the command, before close_() runs: closing may destroy this sheet,
                // and nothing below may touch its members afterwards.
                const AppCommandContext context = context_;
                if (recency_) {
                    recency_->record(chosen.id);
                }
                close_();
                if (chosen.run) {
                    spawn(chosen.run(context), "palette command");
                }
            },
        .onClose = [this] { close_(); },
    };
    // The scaffold has to exist before the first refresh(), since it is what draws the entries.
    scaffold_ = std::make_unique<PaletteScaffold>(controller_, std::move(options));
    pack_start(*scaffold_, true, true);
    refresh();
    show_all();
}

void CommandPaletteSheet::refresh() {
    static const std::vector<std::string> kNone;
    // The commands are fetched again on each refresh, so a changed set shows at the next key
    // typed.
    controller_.setEntries(rankCommands(context_,
                                        commands_ ? commands_() : std::vector<AppCommand>{}, query_,
                                        recency_ ? recency_->ids() : kNone));
}

}  // namespace kestrova::search
