/*
 * Judges whether a file could be a GGUF model from its first bytes and its size alone. The file
 * reader fills a buffer with at most the probe length and hands it, with the true file size, to a
 * checker that works purely on memory. The checker goes from magic to version, counts and first
 * key and returns at the first problem. The order matters, since later steps rely on lengths and
 * limits that earlier ones have established.
 */
#include "kestro_llama/gguf_header.h"

#include <fcntl.h>
#include <gguf.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

namespace kestrova::llama {
namespace {

// The least a key/value entry can take: key length (8), a one-byte key, type tag (4), a one-byte
// value.
constexpr std::uint64_t kLeastKeyValueBytes = 8 + 1 + 4 + 1;
// The least a tensor description can take: name length (8), a one-byte name, dimension count
// (4), no dimensions, type (4), data offset (8).
constexpr std::uint64_t kLeastTensorInfoBytes = 8 + 1 + 4 + 4 + 8;
// Magic (4), version (4), tensor count (8) and key/value count (8); the first key's length follows
// at byte 24.
constexpr std::uint64_t kFixedHeaderBytes = 24;
// Must agree with the 65535 inside kGgufHeaderProbeBytes: with a higher limit here, a long key
// could run past the probed bytes and read as truncated.
constexpr std::uint64_t kLongestKey = 65535;
constexpr std::uint32_t kLastValueType = 12;  // float64

// Assembles the value byte by byte, so neither the host's byte order nor alignment matters. The
// caller must have checked that at + sizeof(T) bytes exist.
template <typename T>
T readLittleEndian(std::string_view bytes, std::size_t at) {
    T value = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i) {
        // The cast to unsigned char stops a byte such as 0xFF from sign-extending over the higher
        // bits; the cast to T makes shifts of up to 56 bits valid.
        value |= static_cast<T>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    }
    return value;
}

GgufHeaderCheck failed(GgufHeaderProblem problem) {
    return {std::nullopt, problem};
}

}  // namespace

std::uint32_t oldestReadableGgufVersion() {
    return 2;  // llama.cpp dropped version 1
}

std::uint32_t newestReadableGgufVersion() {
    return GGUF_VERSION;
}

GgufHeaderCheck checkGgufHeader(std::string_view head, std::uint64_t fileSize) {
    // From here on head is never longer than the file, so once 24 bytes are present, fileSize - 24
    // cannot wrap below zero.
    if (head.size() > fileSize) {
        head = head.substr(0, fileSize);
    }
    const std::string_view magic = GGUF_MAGIC;
    // Only the bytes present are compared: a file holding just "GG" goes on to be called
    // truncated, while "XY" is wrong magic.
    const std::size_t magicSeen = std::min(head.size(), magic.size());
    if (head.substr(0, magicSeen) != magic.substr(0, magicSeen)) {
        return failed(GgufHeaderProblem::wrongMagic);
    }
    if (head.size() < kFixedHeaderBytes) {
        return failed(GgufHeaderProblem::truncated);
    }
    GgufHeader header;
    // Version 3 written in the other byte order reads as 0x03000000, whose low half is zero.
    header.version = readLittleEndian<std::uint32_t>(head, 4);
    // A file of the other byte order shows its version in the high half.
    if ((header.version & 0xFFFF) == 0 || header.version < oldestReadableGgufVersion() ||
        header.version > newestReadableGgufVersion()) {
        return failed(GgufHeaderProblem::unsupportedVersion);
    }
    header.tensorCount = readLittleEndian<std::uint64_t>(head, 8);
    header.keyValueCount = readLittleEndian<std::uint64_t>(head, 16);
    // With a file of 1024 bytes room is 1000: 40 tensors (40 * 25) pass the single test, but with
    // one key (14) the sum is 1014 and the counts are refused.
    const std::uint64_t room = fileSize - kFixedHeaderBytes;
    // Compared one at a time first, so the sum below cannot overflow.
    if (header.tensorCount == 0 || header.keyValueCount == 0 ||
        header.tensorCount > room / kLeastTensorInfoBytes ||
        header.keyValueCount > room / kLeastKeyValueBytes ||
        header.tensorCount * kLeastTensorInfoBytes + header.keyValueCount * kLeastKeyValueBytes >
            room) {
        return failed(GgufHeaderProblem::implausibleCounts);
    }
    // The first key: its length, its text and its value's type tag.
    if (head.size() < kFixedHeaderBytes + 8) {
        return failed(GgufHeaderProblem::truncated);
    }
    const auto keyLength = readLittleEndian<std::uint64_t>(head, kFixedHeaderBytes);
    // The length limit is tested before the sum, so a huge length cannot wrap it. A key that
    // overruns the file itself is malformed, not truncated.
    if (keyLength == 0 || keyLength > kLongestKey ||
        kFixedHeaderBytes + 8 + keyLength + 4 > fileSize) {
        return failed(GgufHeaderProblem::malformedMetadata);
    }
    const std::size_t keyAt = kFixedHeaderBytes + 8;
    // Reached when a caller passes a head shorter than the key needs; the file reader's probe
    // covers the longest key accepted.
    if (head.size() < keyAt + keyLength + 4) {
        return failed(GgufHeaderProblem::truncated);
    }
    // Printable ASCII only. Where char is signed, bytes from 0x80 up are negative and fail the
    // first comparison.
    for (const char c : head.substr(keyAt, keyLength)) {
        if (c < 0x20 || c > 0x7e) {
            return failed(GgufHeaderProblem::malformedMetadata);
        }
    }
    if (readLittleEndian<std::uint32_t>(head, keyAt + keyLength) > kLastValueType) {
        return failed(GgufHeaderProblem::malformedMetadata);
    }
    return {header, std::nullopt};
}

GgufHeaderCheck checkGgufHeaderOfFile(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return failed(GgufHeaderProblem::unreadable);
    }
    struct stat info {};
    std::string head;
    bool read = ::fstat(fd, &info) == 0;
    if (read) {
        const auto size = static_cast<std::uint64_t>(info.st_size);
        head.resize(static_cast<std::size_t>(std::min<std::uint64_t>(size, kGgufHeaderProbeBytes)));
        std::size_t filled = 0;
        while (read && filled < head.size()) {
            const ssize_t got =
                ::pread(fd, head.data() + filled, head.size() - filled, static_cast<off_t>(filled));
            // A signal interrupted the read before any data arrived, so the same range is asked
            // for again.
            if (got < 0 && errno == EINTR) {
                continue;
            }
            // Zero bytes here means the file shrank after fstat; treating that as a failure also
            // keeps the loop from spinning.
            read = got > 0;
            filled += read ? static_cast<std::size_t>(got) : 0;
        }
    }
    ::close(fd);
    if (!read) {
        return failed(GgufHeaderProblem::unreadable);
    }
    // The real size is passed, not the probe's, because the counts describe the whole file.
    return checkGgufHeader(head, static_cast<std::uint64_t>(info.st_size));
}

std::string describeGgufHeaderProblem(GgufHeaderProblem problem) {
    switch (problem) {
        case GgufHeaderProblem::unreadable:
            return "the file could not be read";
        case GgufHeaderProblem::truncated:
            return "the file ends inside its GGUF header";
        case GgufHeaderProblem::wrongMagic:
            return "not a GGUF file (wrong magic)";
        case GgufHeaderProblem::unsupportedVersion:
            return "a GGUF version this llama.cpp does not read";
        case GgufHeaderProblem::implausibleCounts:
            return "tensor or key counts that do not fit the file";
        case GgufHeaderProblem::malformedMetadata:
            return "a malformed first metadata entry";
    }
    // Reached only by a value outside the enumerators; without a default label, compilers can warn
    // about a case that lacks its text.
    return "a damaged GGUF header";
}

}  // namespace kestrova::llama
