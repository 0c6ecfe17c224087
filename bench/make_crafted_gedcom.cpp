// Writes GEDCOM files whose texts are chosen to fall on one run of slots of
// a fixed hash: make_crafted_gedcom SHAPE COUNT OUT.GED
//
// SHAPE is what collides among COUNT individuals:
//   xrefs     every individual's xref (not of letters and a number, so it is
//             found by its text), under the standard library's string hash;
//   surnames  every individual's surname, under a fixed word-at-a-time hash
//             of the kind a reader of GEDCOM files might use for its texts;
//   places    every individual's birth place, under the same hash;
//   plain     none: the same records with random texts, to compare with.
// Each text is drawn at random until its hash, in the slots of a table big
// enough for COUNT texts, falls among the first 256: inserting them costs a
// table that probes linearly time quadratic in COUNT, whatever its load.
// A reader whose hash takes a random key per run reads them all as it reads
// the plain file.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>

namespace {

struct Random {
  std::uint64_t state;
  std::uint32_t Next(std::uint32_t n) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<std::uint32_t>((state >> 33) % n);
  }
};

// A fixed hash of a text read 8 bytes at a time, its last bytes in loads of
// a fixed size.
std::uint32_t WordHash(std::string_view text) {
  std::uint64_t h = text.size();
  std::size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + i, 8);
    h = (h ^ word) * 0x9E3779B97F4A7C15u;
    h ^= h >> 29;
  }
  if (i < text.size()) {
    const char* p = text.data();
    const std::size_t n = text.size();
    std::uint64_t word;
    if (n >= 8) {
      std::memcpy(&word, p + n - 8, 8);
    } else if (n >= 4) {
      std::uint32_t first, last;
      std::memcpy(&first, p, 4);
      std::memcpy(&last, p + n - 4, 4);
      word = std::uint64_t{first} | std::uint64_t{last} << 32;
    } else {
      word = std::uint64_t{static_cast<unsigned char>(p[0])} |
             std::uint64_t{static_cast<unsigned char>(p[n / 2])} << 8 |
             std::uint64_t{static_cast<unsigned char>(p[n - 1])} << 16;
    }
    h = (h ^ word) * 0x9E3779B97F4A7C15u;
  }
  h ^= h >> 32;
  return static_cast<std::uint32_t>(h);
}

// The slots of a table that holds count texts at most half full (or, with
// three_quarters, at most three quarters), from 1024 doubling.
std::uint64_t TableSlots(std::uint32_t count, bool three_quarters) {
  std::uint64_t slots = 1024;
  while (three_quarters ? count * 4ull > slots * 3 : count * 2ull > slots) slots *= 2;
  return slots;
}

std::string RandomText(Random& random, const char* letters, std::size_t length) {
  std::string text;
  const std::size_t n = std::strlen(letters);
  for (std::size_t i = 0; i < length; ++i)
    text += letters[random.Next(static_cast<std::uint32_t>(n))];
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: make_crafted_gedcom xrefs|surnames|places|plain COUNT OUT.GED\n");
    return 2;
  }
  const std::string shape = argv[1];
  if (shape != "xrefs" && shape != "surnames" && shape != "places" && shape != "plain") {
    std::fprintf(stderr, "make_crafted_gedcom: unknown shape %s\n", argv[1]);
    return 2;
  }
  const auto count = static_cast<std::uint32_t>(std::strtoul(argv[2], nullptr, 10));
  FILE* out = std::fopen(argv[3], "wb");
  if (!out) {
    std::perror(argv[3]);
    return 1;
  }
  Random random{20261225};
  constexpr std::uint64_t kRun = 256;
  const std::uint64_t xref_mask = TableSlots(count, true) - 1;
  const std::uint64_t text_mask = TableSlots(count, false) - 1;
  const auto crafted = [&](const char* letters, std::size_t length, auto hash, std::uint64_t mask,
                           const char* prefix) {
    for (;;) {
      std::string text = prefix + RandomText(random, letters, length);
      if ((hash(text) & mask) < kRun) return text;
    }
  };
  const auto std_hash = [](const std::string& t) { return std::hash<std::string_view>{}(t); };
  const auto word_hash = [](const std::string& t) { return WordHash(t); };
  constexpr const char* kUpper = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  constexpr const char* kLower = "abcdefghijklmnopqrstuvwxyz";
  std::fputs("0 HEAD\n1 SOUR KINFOLD\n1 GEDC\n2 VERS 5.5.1\n1 CHAR UTF-8\n", out);
  // Texts drawn in every shape, so that the files differ only in what collides.
  for (std::uint32_t i = 1; i <= count; ++i) {
    const std::string xref =
        shape == "xrefs" ? crafted(kUpper, 8, std_hash, xref_mask, "X_") : "I" + std::to_string(i);
    const std::string surname = shape == "surnames" ? crafted(kUpper, 10, word_hash, text_mask, "")
                                                    : RandomText(random, kUpper, 10);
    const std::string place =
        shape == "places" ? crafted(kLower, 8, word_hash, text_mask, "Town ") + ", Shire, England"
                          : "Town " + RandomText(random, kLower, 8) + ", Shire, England";
    std::fprintf(out, "0 @%s@ INDI\n1 NAME John /%s/\n1 SEX M\n1 BIRT\n2 DATE %u JAN %u\n",
                 xref.c_str(), surname.c_str(), 1 + i % 28, 1600 + i % 300);
    std::fprintf(out, "2 PLAC %s\n", place.c_str());
  }
  std::fputs("0 TRLR\n", out);
  if (std::fclose(out) != 0) {
    std::perror(argv[3]);
    return 1;
  }
  return 0;
}
