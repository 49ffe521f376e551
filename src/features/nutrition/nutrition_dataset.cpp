/*
 * Turns the gzipped snapshot into the in-memory table, or throws with the path of the first
 * element that does not fit. decodeNutritionSnapshot unpacks the bytes, checks the encoding,
 * parses the JSON and passes it to buildNutritionDataset, which reads nutrients before foods
 * because each food's values are matched to nutrients by position. The small readers at the top
 * carry a path such as "foods[3].portions[0]" down to the error text. Lookup indexes are built
 * last, once the vectors no longer change.
 */
#include "features/nutrition/nutrition_dataset.h"

#include <zlib.h>

#include <array>
#include <memory>

#include "core/json/json_reader.h"
#include "core/text/number_text.h"
#include "core/text/utf.h"

namespace kestrova::nutrition {
namespace {

using Json = nlohmann::json;

// Far above any real table; a damaged or hostile file cannot make us allocate without bound.
constexpr std::size_t kMaxDecodedBytes = 256u * 1024 * 1024;

// Never returns, which lets the readers use a value right after their check.
[[noreturn]] void typeError(const std::string& path, std::string_view expected) {
    throw NutritionSnapshotError("Matvaretabellen snapshot: " + path + " must be " +
                                 std::string(expected) + ".");
}

// Checks presence only: a key holding null passes here and is turned down by the type check of the
// caller. The result refers into the parsed JSON and must not outlive it.
const Json& required(const Json& object, const char* key, const std::string& path) {
    const auto it = object.find(key);
    if (it == object.end()) {
        typeError(path + "." + key, "present");
    }
    return *it;
}

std::string text(const Json& value, const std::string& path) {
    if (!value.is_string()) {
        typeError(path, "a text");
    }
    return value.get<std::string>();
}

std::string requiredText(const Json& object, const char* key, const std::string& path) {
    return text(required(object, key, path), path + "." + key);
}

// An absent key and an explicit null both mean no value, but a value of another type still fails
// the load.
std::optional<std::string> optionalText(const Json& object, const char* key,
                                        const std::string& path) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) {
        return std::nullopt;
    }
    return text(*it, path + "." + key);
}

std::optional<double> optionalNumber(const Json& object, const char* key, const std::string& path) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) {
        return std::nullopt;
    }
    if (!it->is_number()) {
        typeError(path + "." + key, "a number");
    }
    return it->get<double>();
}

const Json& requiredArray(const Json& object, const char* key, const std::string& path) {
    const Json& value = required(object, key, path);
    if (!value.is_array()) {
        typeError(path + "." + key, "a list");
    }
    return value;
}

// Used for the error message only, so it accepts a value of whatever type and never throws a type
// error of its own.
std::string formatText(const Json& object) {
    const auto it = object.find("format");
    if (it == object.end() || it->is_null()) {
        return "null";
    }
    if (it->is_number()) {
        // The function text() above does not get in the way here, since a name before "::" is
        // looked up among namespaces and types only.
        return text::jsNumberToString(it->get<double>());
    }
    if (it->is_string()) {
        return it->get<std::string>();
    }
    return it->dump();
}

NutritionNutrient readNutrient(const Json& n, const std::string& path) {
    if (!n.is_object()) {
        typeError(path, "an object");
    }
    NutritionNutrient out;
    out.id = requiredText(n, "id", path);
    out.nb = requiredText(n, "nb", path);
    // Without an English name the Norwegian one stands in, so en can be used as a label without a
    // check.
    out.en = optionalText(n, "en", path).value_or(out.nb);
    out.unit = requiredText(n, "unit", path);
    // A fraction is cut off, so 2.7 becomes 2. Without the key the struct's default of 1 stays.
    if (const auto decimals = optionalNumber(n, "decimals", path)) {
        // Clamped so number formatting stays within what it can write.
        out.decimals = static_cast<int>(std::clamp(*decimals, 0.0, 20.0));
    }
    out.parent = optionalText(n, "parent", path);
    return out;
}

NutritionFood readFood(const Json& f, const std::string& path,
                       const std::vector<NutritionNutrient>& fileNutrients) {
    if (!f.is_object()) {
        typeError(path, "an object");
    }
    NutritionFood out;
    // Energy goes in first, ahead of the columns, to keep the order promised for NutrientValues.
    if (const auto kcal = optionalNumber(f, "kcal", path)) {
        out.values.emplace_back("kcal", *kcal);
    }
    if (const auto kj = optionalNumber(f, "kj", path)) {
        out.values.emplace_back("kJ", *kj);
    }
    const Json& v = requiredArray(f, "v", path);
    // Cell i belongs to fileNutrients[i]. A short row leaves the remaining nutrients without a
    // value, and surplus cells are ignored. A cell that is no number, such as null, is skipped and
    // not stored as 0, so it later reads as unknown.
    for (std::size_t i = 0; i < fileNutrients.size() && i < v.size(); ++i) {
        if (v[i].is_number()) {
            out.values.emplace_back(fileNutrients[i].id, v[i].get<double>());
        }
    }
    out.id = requiredText(f, "id", path);
    out.nb = requiredText(f, "nb", path);
    out.en = optionalText(f, "en", path);
    if (const auto kw = f.find("kw"); kw != f.end() && !kw->is_null()) {
        if (!kw->is_array()) {
            typeError(path + ".kw", "a list");
        }
        for (std::size_t i = 0; i < kw->size(); ++i) {
            out.keywords.push_back(text((*kw)[i], path + ".kw[" + std::to_string(i) + "]"));
        }
    }
    optionalText(f, "group", path);  // checked, not kept
    out.url = requiredText(f, "url", path);
    out.urlEn = optionalText(f, "urlEn", path);
    out.edible = optionalNumber(f, "edible", path);
    if (const auto portions = f.find("portions"); portions != f.end() && !portions->is_null()) {
        if (!portions->is_array()) {
            typeError(path + ".portions", "a list");
        }
        for (std::size_t i = 0; i < portions->size(); ++i) {
            const Json& p = (*portions)[i];
            const std::string ppath = path + ".portions[" + std::to_string(i) + "]";
            // Size is tested before p[2] is touched. Elements after the third are ignored.
            if (!p.is_array() || p.size() < 3 || !p[2].is_number()) {
                typeError(ppath, "[name, unit, grams]");
            }
            out.portions.push_back(NutritionPortion{text(p[0], ppath + "[0]"),
                                                    text(p[1], ppath + "[1]"), p[2].get<double>()});
        }
    }
    return out;
}

// Releases zlib's state on every way out of gunzip, including its throws. The flag stops
// inflateEnd from running on a stream that was never set up. The zeroed struct also matters: null
// allocator fields tell zlib to use its own.
struct InflateStream {
    z_stream stream{};
    bool open = false;
    ~InflateStream() {
        if (open) {
            inflateEnd(&stream);
        }
    }
};

std::string gunzip(std::string_view bytes) {
    InflateStream z;
    // Adding 16 to the window bits makes zlib accept the gzip format only, not a bare zlib stream.
    if (inflateInit2(&z.stream, 16 + MAX_WBITS) != Z_OK) {
        throw NutritionSnapshotError("Matvaretabellen snapshot: the decompressor did not start.");
    }
    z.open = true;
    // The cast is there for zlib's non-const pointer type; inflate does not write to its input.
    z.stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z.stream.avail_in = static_cast<uInt>(bytes.size());
    std::string out;
    std::array<char, 64 * 1024> chunk{};
    int status = Z_OK;
    while (status != Z_STREAM_END) {
        z.stream.next_out = reinterpret_cast<Bytef*>(chunk.data());
        z.stream.avail_out = static_cast<uInt>(chunk.size());
        status = inflate(&z.stream, Z_NO_FLUSH);
        if (status != Z_OK && status != Z_STREAM_END) {
            throw NutritionSnapshotError("Matvaretabellen snapshot: damaged compression (zlib " +
                                         std::to_string(status) + ").");
        }
        out.append(chunk.data(), chunk.size() - z.stream.avail_out);
        // Tested after each chunk, so the output passes the limit by at most one chunk of 64 KiB
        // before the load fails.
        if (out.size() > kMaxDecodedBytes) {
            throw NutritionSnapshotError("Matvaretabellen snapshot: too large when decompressed.");
        }
        // All input is used and the chunk is not full, yet the end marker has not come: the file
        // was cut short. A full chunk proves nothing, since zlib may hold more output, so the loop
        // goes round again; if nothing is left then, inflate reports an error and the check above
        // throws.
        if (status == Z_OK && z.stream.avail_in == 0 && z.stream.avail_out != 0) {
            throw NutritionSnapshotError(
                "Matvaretabellen snapshot: the compressed data ends early.");
        }
    }
    return out;
}

}  // namespace

// A linear search where the first match wins. nullptr means there is no value, which differs from
// a stored 0. The pointer is good only while the vector is alive and unchanged.
const double* findValue(const NutrientValues& values, std::string_view id) {
    for (const auto& [key, value] : values) {
        if (key == id) {
            return &value;
        }
    }
    return nullptr;
}

// The map is keyed by std::string, hence the temporary. The returned pointer leads into this data
// set, so callers must keep the data set alive while they use it.
const NutritionNutrient* NutritionDataset::nutrient(std::string_view id) const {
    const auto it = nutrientIndex.find(std::string(id));
    return it == nutrientIndex.end() ? nullptr : &nutrients[it->second];
}

const NutritionFood* NutritionDataset::food(std::string_view id) const {
    const auto it = foodIndex.find(std::string(id));
    return it == foodIndex.end() ? nullptr : &foods[it->second];
}

NutritionDataset buildNutritionDataset(const Json& snapshot) {
    if (!snapshot.is_object()) {
        typeError("the snapshot", "a JSON object");
    }
    const auto format = snapshot.find("format");
    // The order of the tests matters: the type is checked before get, which would otherwise throw
    // the JSON library's own exception. The comparison is numeric, so 1 and 1.0 both pass.
    if (format == snapshot.end() || !format->is_number() || format->get<double>() != 1.0) {
        throw NutritionSnapshotError("Matvaretabellen snapshot format " + formatText(snapshot) +
                                     ", expected 1.");
    }
    // Kept apart from out.nutrients because a food's row counts the file's columns only. With the
    // two energy entries in front, each cell would land two nutrients off.
    std::vector<NutritionNutrient> fileNutrients;
    const Json& nutrients = requiredArray(snapshot, "nutrients", "snapshot");
    for (std::size_t i = 0; i < nutrients.size(); ++i) {
        fileNutrients.push_back(readNutrient(nutrients[i], "nutrients[" + std::to_string(i) + "]"));
    }
    NutritionDataset out;
    const Json& foods = requiredArray(snapshot, "foods", "snapshot");
    out.foods.reserve(foods.size());
    for (std::size_t i = 0; i < foods.size(); ++i) {
        out.foods.push_back(readFood(foods[i], "foods[" + std::to_string(i) + "]", fileNutrients));
    }
    // Both must be present as texts, but their values are not kept.
    requiredText(snapshot, "source", "snapshot");
    requiredText(snapshot, "sourceUrl", "snapshot");
    out.fetchedAt = requiredText(snapshot, "fetchedAt", "snapshot");

    // Energy has its own keys on each food and no column in this list, so its unit and decimals
    // are supplied here. The ids must match those readFood stores, including the capital J in
    // "kJ".
    out.nutrients.push_back(NutritionNutrient{"kcal", "Energi", "Energy", "kcal", 0, std::nullopt});
    out.nutrients.push_back(NutritionNutrient{"kJ", "Energi", "Energy", "kJ", 0, std::nullopt});
    for (NutritionNutrient& n : fileNutrients) {
        // Moved only now, since reading the foods above still needed the ids.
        out.nutrients.push_back(std::move(n));
    }
    // Indexes hold positions and not pointers, so they stay valid when the data set is moved or
    // copied.
    for (std::size_t i = 0; i < out.nutrients.size(); ++i) {
        out.nutrientIndex.insert_or_assign(out.nutrients[i].id, i);
    }
    for (std::size_t i = 0; i < out.foods.size(); ++i) {
        // With a repeated id, the later food is the one food() finds; the earlier one stays in the
        // list.
        out.foodIndex.insert_or_assign(out.foods[i].id, i);
    }
    return out;
}

NutritionDataset decodeNutritionSnapshot(std::string_view gzipBytes) {
    const std::string json = gunzip(gzipBytes);
    // Checked before parsing, so bad encoding gets its own message instead of a general parse
    // failure.
    if (!text::isValidUtf8(json)) {
        throw NutritionSnapshotError("Matvaretabellen snapshot: the text is not valid UTF-8.");
    }
    Json parsed = readJsonOrDiscarded<Json>(json);
    if (parsed.is_discarded()) {
        throw NutritionSnapshotError("Matvaretabellen snapshot: the JSON does not parse.");
    }
    return buildNutritionDataset(parsed);
}

}  // namespace kestrova::nutrition
