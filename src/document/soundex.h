#pragma once

#include <string>
#include <string_view>

namespace kinfold {

// The Soundex code of a surname: its first character upper-cased and three
// digits. Every character outside the coding table separates two coded
// letters, and the first letter's own digit is not remembered. An empty
// surname gives "000".
std::string ComputeSoundex(std::string_view surname);

// Upper-cases one code page 437 byte as the surname coding does: a-z, and the
// small letters of code page 850 above 127.
unsigned char SoundexUpper(unsigned char c);

}  // namespace kinfold
