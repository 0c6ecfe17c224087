// The demo form's screen against the golden copy in golden/. Set
// KINFOLD_UPDATE_GOLDEN=1 to write the copy afresh after a deliberate change.
#include "support/golden.h"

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
  ExpectGoldenScreen(backend.Text(), "forms/golden/demo_form.txt");
}

}  // namespace
}  // namespace kinfold::testing
