/*
 * Counts the frames of a write-ahead file that SQLite's recovery would accept, reading the file
 * directly and without a connection. The header is checked first and seeds a checksum that runs on
 * through each frame, so the frames have to be read in file order. The first frame that fails a
 * check ends the count, and only a frame that closes a transaction moves it forward.
 */
#include "db/startup/wal_frames.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <vector>

namespace kestrova::db {
namespace {

constexpr std::uint32_t kWalMagic = 0x377f0682;  // the low bit says big-endian checksums
constexpr std::uint32_t kWalVersion = 3007000;
constexpr std::size_t kFrameHeaderBytes = 24;

std::uint32_t bigEndian(const unsigned char* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
           std::uint32_t{p[3]};
}

std::uint32_t littleEndian(const unsigned char* p) {
    return (std::uint32_t{p[3]} << 24) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[1]} << 8) |
           std::uint32_t{p[0]};
}

using Checksum = std::array<std::uint32_t, 2>;

// SQLite's running checksum over 8-byte steps, the words in the byte order the magic names.
Checksum checksum(const unsigned char* data, std::size_t bytes, bool bigEndianWords, Checksum in) {
    std::uint32_t s1 = in[0];
    std::uint32_t s2 = in[1];
    for (std::size_t i = 0; i + 8 <= bytes; i += 8) {
        const std::uint32_t a = bigEndianWords ? bigEndian(data + i) : littleEndian(data + i);
        const std::uint32_t b =
            bigEndianWords ? bigEndian(data + i + 4) : littleEndian(data + i + 4);
        // s2 takes in the s1 just updated, so these two steps cannot be swapped; both sums wrap at
        // 32 bits. From {0, 0}, the words 1, 2, 3, 4 give {1, 3} and then {7, 14}.
        s1 += a + s2;
        s2 += b + s1;
    }
    return {s1, s2};
}

}  // namespace

std::optional<WalFrames> readWalFrames(const std::string& walPath) {
    std::ifstream in(walPath, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    WalFrames frames;
    std::array<unsigned char, kWalHeaderBytes> header{};
    if (!in.read(reinterpret_cast<char*>(header.data()), header.size())) {
        // Reaching the end of the file does not set the bad bit, so bad() tells a read error from
        // a short file.
        if (in.bad()) {
            return std::nullopt;
        }
        return frames;  // shorter than a header: nothing to replay
    }
    frames.header.assign(reinterpret_cast<const char*>(header.data()), header.size());
    const std::uint32_t magic = bigEndian(header.data());
    const std::uint32_t pageSize = bigEndian(header.data() + 8);
    // Masking the low bit accepts both magic numbers. The last test admits only powers of two:
    // 4096 & 4095 is 0, while 4000 & 3999 is 3968.
    if ((magic & 0xfffffffe) != kWalMagic || bigEndian(header.data() + 4) != kWalVersion ||
        pageSize < 512 || pageSize > 65536 || (pageSize & (pageSize - 1)) != 0) {
        return frames;
    }
    const bool bigEndianWords = (magic & 1) != 0;
    Checksum running = checksum(header.data(), 24, bigEndianWords, {0, 0});
    // The stored sums are read as big-endian whatever order the summed words have.
    if (running[0] != bigEndian(header.data() + 24) ||
        running[1] != bigEndian(header.data() + 28)) {
        return frames;
    }
    std::vector<unsigned char> frame(kFrameHeaderBytes + pageSize);
    for (std::int64_t index = 1;; ++index) {
        if (!in.read(reinterpret_cast<char*>(frame.data()),
                     static_cast<std::streamsize>(frame.size()))) {
            if (in.bad()) {
                return std::nullopt;
            }
            break;  // a partial last frame is not replayed
        }
        const unsigned char* f = frame.data();
        if (bigEndian(f) == 0 || !std::equal(f + 8, f + 16, header.data() + 16)) {
            break;
        }
        // The salts and the stored sums, bytes 8 to 23 of the frame, stay out of the checksum.
        running = checksum(f, 8, bigEndianWords, running);
        running = checksum(f + kFrameHeaderBytes, pageSize, bigEndianWords, running);
        if (running[0] != bigEndian(f + 16) || running[1] != bigEndian(f + 20)) {
            break;
        }
        if (bigEndian(f + 4) != 0) {  // the database's size after a commit: a transaction ends
            // With commits in frames 3 and 5 and a bad frame 7 the result is 5, as frame 6 belongs
            // to a transaction that never ended.
            frames.replayable = index;
        }
    }
    return frames;
}

}  // namespace kestrova::db
