#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace kinfold {

// The key of a run's text hashes: drawn at random when the program starts,
// so that no file can be written to make its texts collide.
struct HashKey {
  std::uint64_t point;  // below 2^61 - 1
  std::uint64_t mix;
};
extern const HashKey kRunHashKey;

namespace hash_detail {

inline constexpr std::uint64_t kPrime = (std::uint64_t{1} << 61) - 1;
__extension__ using Wide = unsigned __int128;  // the product of two 64-bit numbers

// h * point + word modulo 2^61 - 1, for h and point at most 2^61 - 1 and a
// word below 2^56; at most 2^61 - 1 again.
inline std::uint64_t Step(std::uint64_t h, std::uint64_t point, std::uint64_t word) {
  const Wide product = static_cast<Wide>(h) * point;
  std::uint64_t sum =
      (static_cast<std::uint64_t>(product) & kPrime) + static_cast<std::uint64_t>(product >> 61);
  if (sum >= kPrime) sum -= kPrime;
  sum += word;
  return sum >= kPrime ? sum - kPrime : sum;
}

inline std::uint64_t Load(const char* p, std::size_t n) {
  std::uint64_t word = 0;
  std::memcpy(&word, p, n);
  return word;
}

}  // namespace hash_detail

// A hash of a text under a key. The text is read as words of 7 bytes (the
// last one shorter), the coefficients of a polynomial evaluated at the key's
// point modulo the prime 2^61 - 1, then its length: two different texts of
// at most n words hash alike for at most n + 1 of the 2^61 points, whatever
// their bytes. The value is then mixed, so that its low bits, which pick a
// table's slot, are spread as well as the rest.
inline std::uint64_t KeyedHash(std::string_view text, const HashKey& key = kRunHashKey) {
  using hash_detail::Load;
  using hash_detail::Step;
  constexpr std::uint64_t kLow56 = (std::uint64_t{1} << 56) - 1;
  const char* p = text.data();
  const std::size_t n = text.size();
  std::uint64_t h = 0;
  std::size_t i = 0;
  for (; i + 8 <= n; i += 7) h = Step(h, key.point, Load(p + i, 8) & kLow56);
  if (i < n) {
    // The last 1 to 7 bytes, read in loads of a fixed size: the 8 that end
    // the text, or for a short text the 4 that begin it and what the 4 that
    // end it add, or its first, middle and last byte.
    const std::size_t rest = n - i;
    std::uint64_t word;
    if (n >= 8) {
      word = Load(p + n - 8, 8) >> (8 * (8 - rest));
    } else if (n >= 4) {
      word = Load(p, 4) | (Load(p + n - 4, 4) >> (8 * (8 - n))) << 32;
    } else {
      word = Load(p, 1) | Load(p + n / 2, 1) << 8 | Load(p + n - 1, 1) << 16;
    }
    h = Step(h, key.point, word);
  }
  h = Step(h, key.point, n);
  h ^= key.mix;
  h ^= h >> 33;
  h *= 0xFF51AFD7ED558CCDu;
  h ^= h >> 33;
  h *= 0xC4CEB9FE1A85EC53u;
  h ^= h >> 33;
  return h;
}

// KeyedHash for the standard containers.
struct KeyedTextHash {
  std::size_t operator()(std::string_view text) const {
    return static_cast<std::size_t>(KeyedHash(text));
  }
};

}  // namespace kinfold
