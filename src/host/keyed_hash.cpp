#include "host/keyed_hash.h"

#include <sys/random.h>

#include <chrono>

namespace kinfold {
namespace {

HashKey NewKey() {
  std::uint64_t words[2] = {0, 0};
  if (getrandom(words, sizeof words, 0) != static_cast<ssize_t>(sizeof words)) {
    // No random source: the clock still differs from run to run.
    words[0] = static_cast<std::uint64_t>(
        std::chrono::steady_clock::now().time_since_epoch().count() * 0x9E3779B97F4A7C15u);
    words[1] = words[0] ^ 0xD6E8FEB86659FD93u;
  }
  HashKey key{words[0] & hash_detail::kPrime, words[1]};
  if (key.point >= hash_detail::kPrime) key.point -= hash_detail::kPrime;
  if (key.point < 2) key.point += 2;  // at 0 and 1 texts are easily made alike
  return key;
}

}  // namespace

const HashKey kRunHashKey = NewKey();

}  // namespace kinfold
