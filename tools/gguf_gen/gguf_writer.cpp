// GGUF v3 layout, all little-endian: magic "GGUF", version (u32), tensor count (u64), key/value
// count (u64); the key/value pairs (string key, u32 type tag, value); the tensor infos (string
// name, u32 dimension count, u64 per dimension, u32 ggml type, u64 offset into the data section);
// padding to the alignment; the data section, each tensor starting on an aligned offset. Strings
// are a u64 byte length followed by the bytes, without a terminator.
#include "gguf_gen/gguf_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <system_error>

namespace kestrova::gguf {
namespace {

// put copies values exactly as they lie in memory, so a big-endian build would produce reversed
// numbers; it is stopped at compile time.
static_assert(std::endian::native == std::endian::little, "GGUF is written in host byte order");

// Tensor infos use ggml's own type numbers, not ValueType, where Float32 is 6.
constexpr uint32_t kGgmlTypeF32 = 0;
constexpr size_t kMaxDims = 4;

// The size of T is the width in the file. Callers name T explicitly where the argument's type
// differs, as with put<uint64_t> for a size().
template <typename T>
void put(std::string& out, T value) {
    char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    out.append(bytes, sizeof(T));
}

// "abc" takes 11 bytes: 8 for the length and 3 for the text.
void putString(std::string& out, std::string_view text) {
    put<uint64_t>(out, text.size());
    out.append(text);
}

void putType(std::string& out, ValueType type) {
    put<uint32_t>(out, static_cast<uint32_t>(type));
}

// With alignment 32, offset 33 becomes 64, while 0 and 32 stay as they are. The alignment must not
// be zero, which the constructor ensures.
uint64_t alignUp(uint64_t offset, uint64_t alignment) {
    return (offset + alignment - 1) / alignment * alignment;
}

uint64_t elementCount(const std::vector<uint64_t>& dims) {
    uint64_t count = 1;
    for (uint64_t d : dims) {
        count *= d;
    }
    return count;
}

// The error number is a parameter so that callers can save errno before their cleanup calls
// overwrite it.
[[noreturn]] void throwErrno(int error, const std::string& what) {
    throw std::system_error(error, std::generic_category(), what);
}

}  // namespace

GgufWriter::GgufWriter(uint32_t alignment) : alignment_(alignment) {
    if (alignment == 0 || !std::has_single_bit(alignment)) {
        throw std::invalid_argument("GGUF alignment must be a power of two");
    }
    // The alignment becomes the first entry, and adding the same key again later throws as a
    // duplicate.
    addUInt32("general.alignment", alignment);
}

// Entries stay in the order of the calls, so duplicates are found by a linear scan. The payload
// comes without its own type tag, which is put in front here, so that serialize can append the
// stored bytes as they are.
void GgufWriter::addEntry(std::string_view key, ValueType type, const std::string& payload) {
    if (key.empty()) {
        throw std::invalid_argument("GGUF key must not be empty");
    }
    for (const auto& [existing, unused] : entries_) {
        if (existing == key) {
            throw std::invalid_argument("duplicate GGUF key: " + std::string(key));
        }
    }
    std::string bytes;
    putType(bytes, type);
    bytes += payload;
    entries_.emplace_back(std::string(key), std::move(bytes));
}

void GgufWriter::addUInt32(std::string_view key, uint32_t value) {
    std::string v;
    put(v, value);
    addEntry(key, ValueType::UInt32, std::move(v));
}

void GgufWriter::addInt32(std::string_view key, int32_t value) {
    std::string v;
    put(v, value);
    addEntry(key, ValueType::Int32, std::move(v));
}

void GgufWriter::addFloat32(std::string_view key, float value) {
    std::string v;
    put(v, value);
    addEntry(key, ValueType::Float32, std::move(v));
}

void GgufWriter::addBool(std::string_view key, bool value) {
    std::string v;
    // A GGUF bool is a single byte, so the width is spelled out here.
    put<int8_t>(v, value ? 1 : 0);
    addEntry(key, ValueType::Bool, std::move(v));
}

void GgufWriter::addString(std::string_view key, std::string_view value) {
    std::string v;
    putString(v, value);
    addEntry(key, ValueType::String, std::move(v));
}

// An array payload carries the element type and a u64 count before its elements; the outer Array
// tag comes from addEntry. {"a", "b"} gives 4 + 8 + 9 + 9 = 30 bytes.
void GgufWriter::addStringArray(std::string_view key, const std::vector<std::string>& values) {
    std::string v;
    putType(v, ValueType::String);
    put<uint64_t>(v, values.size());
    for (const auto& s : values) {
        putString(v, s);
    }
    addEntry(key, ValueType::Array, std::move(v));
}

void GgufWriter::addFloat32Array(std::string_view key, const std::vector<float>& values) {
    std::string v;
    putType(v, ValueType::Float32);
    put<uint64_t>(v, values.size());
    for (float f : values) {
        put(v, f);
    }
    addEntry(key, ValueType::Array, std::move(v));
}

void GgufWriter::addInt32Array(std::string_view key, const std::vector<int32_t>& values) {
    std::string v;
    putType(v, ValueType::Int32);
    put<uint64_t>(v, values.size());
    for (int32_t i : values) {
        put(v, i);
    }
    addEntry(key, ValueType::Array, std::move(v));
}

// The checks all run before the tensor is stored, so a rejected call leaves the writer unchanged.
// For dims {64, 2} the data must hold 128 floats.
void GgufWriter::addTensorF32(std::string_view name, std::vector<uint64_t> dims,
                              std::vector<float> data) {
    const std::string label(name);
    if (name.empty()) {
        throw std::invalid_argument("GGUF tensor name must not be empty");
    }
    if (dims.empty() || dims.size() > kMaxDims) {
        throw std::invalid_argument("tensor " + label + " must have 1 to 4 dimensions");
    }
    for (uint64_t d : dims) {
        if (d == 0) {
            throw std::invalid_argument("tensor " + label + " has an empty dimension");
        }
    }
    if (elementCount(dims) != data.size()) {
        throw std::invalid_argument("tensor " + label + " data does not match its dimensions");
    }
    for (const auto& t : tensors_) {
        if (t.name == name) {
            throw std::invalid_argument("duplicate GGUF tensor: " + label);
        }
    }
    tensors_.push_back({label, std::move(dims), std::move(data)});
}

// Changes no member, so it can be called repeatedly, and more entries or tensors may be added
// between calls.
std::string GgufWriter::serialize() const {
    std::string out;
    out.append("GGUF", 4);
    put<uint32_t>(out, kGgufVersion);
    put<uint64_t>(out, tensors_.size());
    put<uint64_t>(out, entries_.size());
    for (const auto& [key, bytes] : entries_) {
        putString(out, key);
        out += bytes;
    }

    // Offsets count from the start of the data section, not of the file. With alignment 32, a
    // first tensor of 10 floats has offset 0 and takes 40 bytes, so the second gets offset 64.
    uint64_t offset = 0;
    for (const auto& t : tensors_) {
        putString(out, t.name);
        put<uint32_t>(out, static_cast<uint32_t>(t.dims.size()));
        for (uint64_t d : t.dims) {
            put<uint64_t>(out, d);
        }
        put<uint32_t>(out, kGgmlTypeF32);
        put<uint64_t>(out, offset);
        offset = alignUp(offset + t.data.size() * sizeof(float), alignment_);
    }

    // Must go through the tensors in the same order and with the same rounding as the loop above.
    // Rounding the file position matches the stored offsets because the data section itself starts
    // at a multiple of the alignment.
    for (const auto& t : tensors_) {
        out.resize(alignUp(out.size(), alignment_), '\0');
        out.append(reinterpret_cast<const char*>(t.data.data()), t.data.size() * sizeof(float));
    }
    // The last tensor is padded too; without tensors this pads the end of the metadata.
    out.resize(alignUp(out.size(), alignment_), '\0');
    return out;
}

void GgufWriter::write(const std::filesystem::path& path) const {
    const std::string bytes = serialize();
    // The temporary file lies beside the target, because rename cannot cross file systems.
    const std::filesystem::path temp = path.string() + ".tmp";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        throwErrno(errno, "cannot create " + temp.string());
    }
    // Saves errno first, since close and unlink may change it, then removes the temporary file and
    // throws.
    auto fail = [&](const char* step) {
        const int error = errno;
        ::close(fd);
        ::unlink(temp.c_str());
        throwErrno(error, std::string(step) + " " + temp.string());
    };
    size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0) {
            // A signal that interrupts the call before any byte is written is no failure, so the
            // same write is tried again.
            if (errno == EINTR) {
                continue;
            }
            fail("cannot write");
        }
        // write may accept fewer bytes than asked, so the loop continues from the position
        // reached.
        written += static_cast<size_t>(n);
    }
    // The data must reach the disk before the rename, or a crash could leave the final name on an
    // incomplete file.
    if (::fsync(fd) != 0) {
        fail("cannot sync");
    }
    // fail is not used here because it would close the descriptor a second time.
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(temp.c_str());
        throwErrno(error, "cannot close " + temp.string());
    }
    // rename replaces an existing target in one step, so a reader sees either the old file or the
    // complete new one.
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        const int error = errno;
        ::unlink(temp.c_str());
        throwErrno(error, "cannot rename " + temp.string() + " to " + path.string());
    }
}

}  // namespace kestrova::gguf
