#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace kinfold::testing {

// Compares a screen with its golden copy, a file under tests/ named by
// `relative_path`. KINFOLD_UPDATE_GOLDEN=1 writes the copy afresh after a
// deliberate change of the layout.
inline void ExpectGoldenScreen(const std::string& screen, const std::string& relative_path) {
  const char* source = std::getenv("KINFOLD_SOURCE_DIR");
  const std::string path = std::string(source ? source : ".") + "/tests/" + relative_path;
  if (std::getenv("KINFOLD_UPDATE_GOLDEN")) std::ofstream(path) << screen;
  std::ifstream in(path);
  std::stringstream golden;
  golden << in.rdbuf();
  EXPECT_EQ(screen, golden.str()) << "golden copy: " << path;
}

}  // namespace kinfold::testing
