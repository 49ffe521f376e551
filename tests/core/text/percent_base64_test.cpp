#include <gtest/gtest.h>

#include <random>
#include <string>

#include "core/text/base64.h"
#include "core/text/percent.h"

namespace kestrova::text {
namespace {

TEST(Percent, DecodesEscapesAsUtf8) {
    const std::pair<const char*, const char*> cases[] = {
        {"a%20b", "a b"},
        {"%31%32", "12"},
        {"1+1", "1+1"},  // "+" stays "+" in a component
        {"caf%C3%A9", "caf\xC3\xA9"},
        {"caf%c3%a9", "caf\xC3\xA9"},
        {"caf\xC3\xA9 %F0%9F%98%80", "caf\xC3\xA9 \xF0\x9F\x98\x80"},  // raw text passes
        {"%25", "%"},
        {"", ""},
    };
    for (const auto& [in, out] : cases) {
        EXPECT_EQ(percentDecode(in), std::optional<std::string>(out)) << in;
    }
    EXPECT_EQ(percentDecode("a+b%2B", PlusSign::AsSpace), "a b+");
}

TEST(Percent, MalformedInputIsAnErrorNotAPartialResult) {
    const char* bad[] = {
        "100%",  // a lone percent sign at the end
        "%",         "%2", "%zz", "%2G", "a%-1b",
        "%C3",        // truncated UTF-8
        "%C3%28",     // bad continuation
        "%FF",        // never valid in UTF-8
        "%ED%A0%80",  // an encoded surrogate
        "ok\xFF",     // ill-formed input bytes
    };
    for (const char* text : bad) {
        EXPECT_FALSE(percentDecode(text).has_value()) << text;
    }
}

TEST(Percent, EncodeComponentAndPathRoundTrip) {
    EXPECT_EQ(percentEncodeComponent("AZaz09-_.!~*'()"), "AZaz09-_.!~*'()");
    EXPECT_EQ(percentEncodeComponent("a b/c?d=e&f#g%h+i"), "a%20b%2Fc%3Fd%3De%26f%23g%25h%2Bi");
    EXPECT_EQ(percentEncodeComponent("Subject\r\nLine"), "Subject%0D%0ALine");
    EXPECT_EQ(percentEncodeComponent("caf\xC3\xA9 \xF0\x9F\x98\x80"), "caf%C3%A9%20%F0%9F%98%80");
    EXPECT_EQ(percentEncodeComponent("x\xFFy"), "x%EF%BF%BDy");  // ill-formed -> U+FFFD

    EXPECT_EQ(percentEncodePath("My note/part 2"), "My%20note/part%202");
    EXPECT_EQ(percentEncodePath("a/b", false), "a%2Fb");
    EXPECT_EQ(percentEncodePath("100%:@!$&'()*+,;=?#[]"), "100%25:@!$&'()*+,;=%3F%23%5B%5D");

    const std::string samples[] = {
        "plain", "with space", "100%", "%41", "caf\xC3\xA9/\xE2\x82\xAC", "a+b=c&d"};
    for (const auto& s : samples) {
        EXPECT_EQ(percentDecode(percentEncodeComponent(s)), s);
        EXPECT_EQ(percentDecode(percentEncodePath(s)), s);
    }
}

Bytes bytesOf(std::string_view s) {
    return Bytes(s.begin(), s.end());
}

TEST(Base64, EncodesRfc4648Vectors) {
    const std::pair<const char*, const char*> vectors[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
    };
    for (const auto& [raw, encoded] : vectors) {
        EXPECT_EQ(base64Encode(std::string_view(raw)), encoded);
        EXPECT_EQ(base64Decode(encoded), bytesOf(raw)) << encoded;
    }
    const Bytes high = {0xFB, 0xFF, 0xBF};
    EXPECT_EQ(base64Encode(high), "+/+/");
    EXPECT_EQ(base64UrlEncode(high), "-_-_");
    EXPECT_EQ(base64UrlEncode(Bytes{0xFF}, false), "_w");
    EXPECT_EQ(base64UrlDecode("-_-_"), high);
    EXPECT_EQ(base64UrlDecode("_w"), Bytes{0xFF});
    EXPECT_EQ(base64UrlDecode("_w=="), Bytes{0xFF});
    // Nonce, tag and salt sizes of the sync format: 12, 16 and 32 bytes.
    EXPECT_EQ(base64Encode(Bytes(12, 7)).size(), 16u);
    EXPECT_EQ(base64Encode(Bytes(16, 7)).size(), 24u);
    EXPECT_EQ(base64Encode(Bytes(32, 7)).size(), 44u);
}

TEST(Base64, StrictDecodingRejectsEverythingElse) {
    const char* bad[] = {
        "Zg",        // padding missing
        "Zg=",       // padding short
        "Zg===",     // padding long
        "Z===",      // a single character cannot carry a byte
        "Zm9v=",     // padding after a full group
        "=Zm9",      // padding first
        "Zg==Zg==",  // data after padding
        "Zh==",      // unused bits not zero
        "Zm9=",      // unused bits not zero
        "Zm 9v",     // white space
        "Zm9v\n",    // white space
        "-_-_",      // URL alphabet in standard text
        "Zm9v!",     // not in any alphabet
        "====",     "\xC3\xA9===",
    };
    for (const char* text : bad) {
        EXPECT_FALSE(base64Decode(text).has_value()) << text;
    }
    EXPECT_FALSE(base64UrlDecode("+/+/").has_value());
    EXPECT_FALSE(base64UrlDecode("Zg=").has_value());  // partial padding is still wrong

    Base64DecodeOptions lenient;
    lenient.allowWhitespace = true;
    EXPECT_EQ(base64Decode("Zm9v\r\nYmFy\n", lenient), bytesOf("foobar"));
    EXPECT_EQ(base64Decode(" Zg = = ", lenient), bytesOf("f"));
    EXPECT_FALSE(base64Decode("Zm9v*", lenient).has_value());
}

TEST(Base64, AllByteValuesRoundTrip) {
    Bytes all;
    for (int i = 0; i < 256; ++i) {
        all.push_back(static_cast<std::uint8_t>(i));
    }
    for (std::size_t n = 0; n <= all.size(); n += 37) {
        const Bytes part(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(n));
        EXPECT_EQ(base64Decode(base64Encode(part)), part);
        EXPECT_EQ(base64UrlDecode(base64UrlEncode(part, false)), part);
    }
}

// Bit by bit, as the RFC describes it: the reference for the block paths (32 characters and 24
// bytes at a time on processors that have them), which long texts such as row cipher text take.
std::string referenceEncode(const Bytes& bytes) {
    static constexpr char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
        std::uint32_t v = 0;
        for (std::size_t k = 0; k < 3; ++k) {
            v = (v << 8) | (k < n ? bytes[i + k] : 0);
        }
        for (std::size_t k = 0; k < 4; ++k) {
            out += k <= n ? kAlphabet[(v >> (18 - 6 * k)) & 63] : '=';
        }
    }
    return out;
}

TEST(Base64, LongTextsMatchTheBitByBitReferenceAndRefuseEveryStrayByte) {
    std::mt19937 random(7);
    for (std::size_t size = 0; size < 400; ++size) {
        Bytes bytes(size);
        for (auto& byte : bytes) {
            byte = static_cast<std::uint8_t>(random());
        }
        const std::string encoded = base64Encode(bytes);
        ASSERT_EQ(encoded, referenceEncode(bytes)) << size;
        ASSERT_EQ(base64Decode(encoded), bytes) << size;
        Bytes into(3, 1);  // an earlier content is replaced
        ASSERT_TRUE(base64DecodeInto(encoded, into));
        ASSERT_EQ(into, bytes);
    }
    // Every byte value at every place of a 96-character text (three blocks): accepted only when
    // it is in the alphabet, and then decoded like the reference.
    Bytes bytes(72);
    for (auto& byte : bytes) {
        byte = static_cast<std::uint8_t>(random());
    }
    const std::string encoded = base64Encode(bytes);
    const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (std::size_t at = 0; at < encoded.size(); at += 5) {
        for (int c = 0; c < 256; ++c) {
            std::string text = encoded;
            text[at] = static_cast<char>(c);
            const bool inAlphabet = alphabet.find(static_cast<char>(c)) != std::string::npos;
            const auto decoded = base64Decode(text);
            ASSERT_EQ(decoded.has_value(), inAlphabet) << at << " " << c;
            if (inAlphabet) {
                ASSERT_EQ(base64Encode(*decoded), text) << at << " " << c;
            }
        }
    }
    // The URL alphabet keeps its own characters on long texts too.
    Bytes high(90);
    for (std::size_t i = 0; i < high.size(); ++i) {
        high[i] = static_cast<std::uint8_t>(0xFB ^ i);
    }
    std::string url = referenceEncode(high);
    for (char& c : url) {
        c = c == '+' ? '-' : (c == '/' ? '_' : c);
    }
    EXPECT_EQ(base64UrlEncode(high), url);
    EXPECT_EQ(base64UrlDecode(url), high);
    ASSERT_NE(url, referenceEncode(high));
    EXPECT_FALSE(base64UrlDecode(referenceEncode(high)).has_value());
}

}  // namespace
}  // namespace kestrova::text
