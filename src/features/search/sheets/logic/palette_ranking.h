// The command palette's order: recent commands first when nothing is typed; otherwise the
// commands whose text holds the query's characters in order, ranked by how well the title and
// the other words match, recent ones still favoured. And the recency list kept across restarts.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "features/search/sheets/logic/app_commands.h"
#include "features/search/sheets/logic/palette_list.h"

namespace kestrova::search {

inline constexpr std::size_t kRecencyLimit = 40;
inline constexpr std::size_t kPaletteEntryLimit = 60;
inline constexpr std::string_view kCommandRecencyKey = "command_palette_recency_v1";

// 120 for the most recent command, 3 less per place, 0 when absent.
int recencyBonus(const std::vector<std::string>& recency, std::string_view id);

// `id` first, no repeats, at most 40.
std::vector<std::string> withRecentCommand(std::vector<std::string> recency, const std::string& id);

// The palette's rows for the query (payload: the AppCommand), ranked and then gathered by
// section.
std::vector<PaletteEntry> rankCommands(const AppCommandContext& context,
                                       const std::vector<AppCommand>& commands,
                                       std::string_view query,
                                       const std::vector<std::string>& recency);

// The recency list over the preferences store (read once; written after every record).
class CommandRecency {
  public:
    using Load = std::function<std::vector<std::string>()>;
    using Save = std::function<void(const std::vector<std::string>&)>;
    CommandRecency(Load load, Save save);

    const std::vector<std::string>& ids() const { return ids_; }
    void record(const std::string& id);

  private:
    Save save_;
    std::vector<std::string> ids_{};
};

}  // namespace kestrova::search
