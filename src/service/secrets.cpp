/*
 * Makes random ids and secrets as URL-safe text, and hashes and checks secrets with libsodium. The
 * functions that call libsodium first pass through EnsureSodium, so callers need no setup step.
 */
#include "service/secrets.h"

#include <sodium.h>

#include <cstdlib>
#include <vector>

namespace kinfold {
namespace {

// The static is initialised once, even with several threads. sodium_init returns 1 when already
// initialised, so only a negative result is a failure.
void EnsureSodium() {
  static const bool ready = [] { return sodium_init() >= 0; }();
  if (!ready) std::abort();  // no source of random bytes: nothing can be issued safely
}

std::string RandomText(std::size_t bytes) {
  EnsureSodium();
  std::vector<unsigned char> raw(bytes);
  randombytes_buf(raw.data(), raw.size());
  // The length includes a terminating zero: 12 bytes need 17 characters, cut to 16 below.
  std::string out(sodium_base64_encoded_len(bytes, sodium_base64_VARIANT_URLSAFE_NO_PADDING), '\0');
  sodium_bin2base64(out.data(), out.size(), raw.data(), raw.size(),
                    sodium_base64_VARIANT_URLSAFE_NO_PADDING);
  out.resize(out.find('\0'));
  return out;
}

}  // namespace

std::string NewTafelId() { return RandomText(12); }
std::string NewMessageId() { return RandomText(12); }
std::string NewSecret() { return RandomText(32); }

std::string HashSecret(std::string_view secret) {
  EnsureSodium();
  std::string hash(crypto_generichash_BYTES, '\0');
  crypto_generichash(reinterpret_cast<unsigned char*>(hash.data()), hash.size(),
                     reinterpret_cast<const unsigned char*>(secret.data()), secret.size(), nullptr,
                     0);
  return hash;
}

bool SecretMatches(std::string_view secret, std::string_view stored_hash) {
  const std::string hash = HashSecret(secret);
  // The comparison reads hash.size() bytes from both sides, so a stored hash of another length
  // must be turned away first.
  if (stored_hash.size() != hash.size()) return false;
  return sodium_memcmp(hash.data(), stored_hash.data(), hash.size()) == 0;
}

// Checks the form only, not whether such an id exists.
bool LooksLikeId(std::string_view text) {
  if (text.empty() || text.size() > 64) return false;
  for (char c : text) {
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                    c == '-' || c == '_';
    if (!ok) return false;
  }
  return true;
}

}  // namespace kinfold
