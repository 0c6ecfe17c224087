#pragma once

#include <string>
#include <string_view>

namespace kinfold {

// A tafel's id: 96 random bits, URL-safe base64 (16 characters).
std::string NewTafelId();
// A message's id, made the same way.
std::string NewMessageId();
// A tafel's secret: 256 random bits, URL-safe base64 (43 characters).
std::string NewSecret();
// What the store keeps of a secret: its BLAKE2b hash, 32 bytes.
std::string HashSecret(std::string_view secret);
// Whether secret hashes to stored_hash, compared in constant time.
bool SecretMatches(std::string_view secret, std::string_view stored_hash);
// Whether text could be an id: 1-64 characters of the URL-safe alphabet.
bool LooksLikeId(std::string_view text);

}  // namespace kinfold
