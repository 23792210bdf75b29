/*
 * Computes an MD5 digest over a text converted character by character to GBK codes. message_words
 * builds the padded block words, and State::compress folds each 16-word block into four running
 * words. MD5 then hexes the middle two of those words. members() exposes MD5 as the single
 * dispatchable method.
 */
#include "kernel/md5_encode.h"

#include <array>
#include <bit>
#include <cstdint>
#include <vector>

#include "host/text.h"

namespace orvane {

using host::Variant;

namespace {

// The character's code in GBK as a signed 16-bit value, widened to 32 bits:
// one byte as it is, two bytes as one number with the lead byte high (so
// negative). A character GBK cannot store counts as "?".
std::uint32_t gbk_code(char32_t c) {
    std::string one;
    host::append_utf8(one, c);
    const std::string bytes = host::gbk_encode(one);
    if (bytes.size() == 1) return static_cast<unsigned char>(bytes[0]);
    if (bytes.size() != 2) return '?';
    const auto code = static_cast<std::uint16_t>((static_cast<unsigned char>(bytes[0]) << 8) |
                                                 static_cast<unsigned char>(bytes[1]));
    // Through int16_t the lead byte's high bit spreads, so code 0xB0A1 becomes 0xFFFFB0A1.
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int16_t>(code)));
}

// The message as 32-bit words with the padding and the length in place.
std::vector<std::uint32_t> message_words(const std::string& text) {
    const auto chars = host::code_points(text);
    const std::size_t n = chars.size();
    // One byte per character, plus the 0x80 byte and eight length bytes, rounded up to 64-byte
    // blocks: n = 55 gives 16 words, n = 56 gives 32.
    std::vector<std::uint32_t> words(16 * ((n + 8) / 64 + 1), 0);
    // Each code lands at byte k % 4 of word k / 4. A sign-extended double-byte code also ORs its
    // high bits over the higher bytes of that word (0xFFFFB0A1 at k % 4 == 1 gives 0xFFB0A100),
    // and bits shifted past 32 are lost.
    for (std::size_t k = 0; k < n; ++k) words[k / 4] |= gbk_code(chars[k]) << (8 * (k % 4));
    words[n / 4] |= 0x80u << (8 * (n % 4));
    // The length is the character count times 8, not the GBK byte count, with its high bits in the
    // last word.
    words[words.size() - 2] = static_cast<std::uint32_t>(n << 3);
    words[words.size() - 1] = static_cast<std::uint32_t>(static_cast<std::uint64_t>(n) >> 29);
    return words;
}

constexpr std::array<std::uint32_t, 64> kAdd = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};
// Rotation of each step, four per round.
constexpr std::array<int, 16> kShift = {7, 12, 17, 22, 5, 9, 14, 20, 4, 11, 16, 23, 6, 10, 15, 21};

struct State {
    std::uint32_t a = 0x67452301, b = 0xefcdab89, c = 0x98badcfe, d = 0x10325476;

    // One 16-word block.
    void compress(const std::uint32_t* x) {
        // Working copies; the block's result is added to the state only at the end.
        std::uint32_t aa = a, bb = b, cc = c, dd = d;
        for (int i = 0; i < 64; ++i) {
            const int round = i / 16;
            std::uint32_t f;
            int g;
            switch (round) {
                case 0: f = (bb & cc) | (~bb & dd); g = i; break;
                // Each round reads the block's words in its own order through g: round 1 takes
                // x[1], then x[6], then x[11].
                case 1: f = (bb & dd) | (cc & ~dd); g = (5 * i + 1) % 16; break;
                case 2: f = bb ^ cc ^ dd; g = (3 * i + 5) % 16; break;
                default: f = cc ^ (bb | ~dd); g = (7 * i) % 16; break;
            }
            const std::uint32_t sum = aa + f + kAdd[static_cast<std::size_t>(i)] + x[g];
            aa = dd;
            dd = cc;
            cc = bb;
            // The four words shift one place per step and only bb takes the new value, rotated by
            // the amount for this round and step.
            bb += std::rotl(sum, kShift[static_cast<std::size_t>(round * 4 + i % 4)]);
        }
        a += aa;
        b += bb;
        c += cc;
        d += dd;
    }
};

void append_hex_bytes(std::string& out, std::uint32_t word) {
    static constexpr char hex[] = "0123456789abcdef";
    // Low byte first, each byte as two digits with the high nibble first: 0x12345678 gives
    // "78563412".
    for (int i = 0; i < 4; ++i, word >>= 8) {
        out += hex[(word >> 4) & 0xF];
        out += hex[word & 0xF];
    }
}

}  // namespace

std::string MD5Encode::MD5(const Variant& sMessage) const {
    if (sMessage.is_null()) host::err::raise(host::err::InvalidNull, "MD5");
    const auto words = message_words(sMessage.to_string());
    State state;
    // words.size() is always a multiple of 16, so each call sees a full block.
    for (std::size_t block = 0; block < words.size(); block += 16) state.compress(&words[block]);
    std::string out;
    // Only b and c are written: 16 digits, the middle of the 32 that all four words would give.
    append_hex_bytes(out, state.b);
    append_hex_bytes(out, state.c);
    return out;
}

const host::Members<MD5Encode>& MD5Encode::members() {
    using Self = MD5Encode;
    // The member table is built once, on first use.
    static const host::Members<Self> table = [] {
        host::Members<Self> m;
        m.method("MD5", [](Self& s, std::span<Variant> a) { return Variant(s.MD5(host::arg(a, 0))); });
        return m;
    }();
    return table;
}

}  // namespace orvane
