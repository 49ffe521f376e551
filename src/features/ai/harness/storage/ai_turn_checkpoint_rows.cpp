/*
 * Turns a stored checkpoint row back into an AiTurnCheckpoint: the format version is checked
 * first, then the separately stored harness base is joined in, and only then does the model parse
 * the JSON. A companion check sorts decoding failures into unreadable data and everything else.
 */
#include "features/ai/harness/storage/ai_turn_checkpoint_rows.h"
#include "core/json/json_reader.h"

#include <stdexcept>

#include "features/ai/harness/storage/ai_harness_base.h"

namespace kestrova::ai {

AiTurnCheckpoint decodeCheckpointRow(const db::ResultRow& row) {
    const auto format = row.read<std::int64_t>("format_version");
    if (format != AiTurnCheckpoint::kVersion) {
        throw UnsupportedAiCheckpointVersion(format);
    }
    Json json = readJson<Json>(row.read<std::string>("checkpoint_json"));
    // A null base column means there is nothing to join, so checkpoint_json is parsed as it
    // stands.
    if (auto baseText = row.readNullable<std::string>("harness_base_json")) {
        const std::optional<Json> base = readJson<Json>(*baseText);
        if (json.is_object() && json.contains("harnessState")) {
            json["harnessState"] = joinHarnessState(std::move(json["harnessState"]), base);
        }
    }
    return AiTurnCheckpoint::fromJson(json);
}

bool isUndecodableCheckpoint(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const UnsupportedAiCheckpointVersion&) {
        return true;
    } catch (const AiCheckpointFormatError&) {
        return true;
    } catch (const AiCheckpointTypeMismatch&) {
        return true;
    } catch (const Json::exception&) {
        return true;
    } catch (const JsonReadError&) {
        return true;
    } catch (const std::invalid_argument&) {
        return true;
    } catch (...) {
        // Any other error says nothing about the row's content, so it is not counted as
        // undecodable.
        return false;
    }
}

}  // namespace kestrova::ai
