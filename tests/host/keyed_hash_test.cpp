#include "host/keyed_hash.h"

#include <gtest/gtest.h>

#include <string>

namespace kinfold {
namespace {

// Every byte of a text of any length counts, under any key: a change of one
// byte anywhere changes the hash, and so does another key.
TEST(KeyedHash, EveryByteAndTheKeyCount) {
  const HashKey keys[] = {kRunHashKey, {2, 0}, {0x1234567890ABCDEu, 0x0F0F0F0F0F0F0F0Fu}};
  for (const HashKey& key : keys) {
    for (std::size_t length = 0; length <= 40; ++length) {
      std::string text(length, 'a');
      for (std::size_t i = 0; i < length; ++i) text[i] = static_cast<char>('A' + i);
      const std::uint64_t hash = KeyedHash(text, key);
      EXPECT_EQ(KeyedHash(std::string(text), key), hash);
      EXPECT_NE(KeyedHash(text + '\0', key), hash) << length;
      for (std::size_t i = 0; i < length; ++i) {
        std::string changed = text;
        changed[i] = static_cast<char>(changed[i] ^ 0x80);
        EXPECT_NE(KeyedHash(changed, key), hash) << length << " " << i;
      }
    }
  }
  EXPECT_NE(KeyedHash("SMITH", keys[1]), KeyedHash("SMITH", keys[2]));
}

}  // namespace
}  // namespace kinfold
