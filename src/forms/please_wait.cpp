#include "forms/please_wait.h"

#include "forms/application.h"
#include "forms/controls.h"

namespace kinfold {
namespace {

class PleaseWaitBox : public Form {
 public:
  explicit PleaseWaitBox(Application& app) : Form(app, "PleaseWaitBox") {
    // Wider than any box, so that the box's edge, not the label, cuts the text.
    Label1.Move(1, 2, 1, kScreenCols);
    Label1.set_use_mnemonic(false);
  }
  Label Label1{*this, "Label1"};
};

}  // namespace

void ShowPleaseWait(Application& app, const std::string& title, const std::string& text,
                    int width) {
  PleaseWaitBox& box = app.Load<PleaseWaitBox>();
  box.set_caption(title);
  box.Move(7, 20, 5, width);
  box.Label1.set_caption(text);
  box.Show();
  app.Present();
}

void SetPleaseWaitText(Application& app, const std::string& text) {
  PleaseWaitBox* box = app.Find<PleaseWaitBox>();
  if (!box) return;
  box->Label1.set_caption(text);
  app.RefreshNow();
}

void HidePleaseWait(Application& app) {
  if (PleaseWaitBox* box = app.Find<PleaseWaitBox>()) box->Unload();
  app.RefreshNow();
}

}  // namespace kinfold
