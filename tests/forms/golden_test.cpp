// The demo form's screen against the golden copy in golden/. Set
// KINFOLD_UPDATE_GOLDEN=1 to write the copy afresh after a deliberate change.
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "forms/demo_form.h"
#include "forms/fake_file_system.h"
#include "forms/forms_fixture.h"

namespace kinfold::testing {
namespace {

TEST_F(FormsTest, DemoFormGoldenScreen) {
  FakeFileSystem fs;
  fs.current = "/home/ann";
  fs.dirs["/"] = {"home/"};
  fs.dirs["/home"] = {"ann/"};
  fs.dirs["/home/ann"] = {"MYTAFEL.TT", "KINFOLD.INI", "paf/"};
  app.set_file_system(&fs);
  app.Load<DemoForm>().Show();
  backend.Type("Jane");
  app.Run();
  std::string path =
      std::string(std::getenv("KINFOLD_SOURCE_DIR") ? std::getenv("KINFOLD_SOURCE_DIR") : ".") +
      "/tests/forms/golden/demo_form.txt";
  if (std::getenv("KINFOLD_UPDATE_GOLDEN")) std::ofstream(path) << backend.Text();
  std::ifstream in(path);
  std::stringstream golden;
  golden << in.rdbuf();
  EXPECT_EQ(backend.Text(), golden.str()) << "golden copy: " << path;
}

}  // namespace
}  // namespace kinfold::testing
