#include "forms/please_wait.h"

#include "forms/application.h"
#include "forms/controls.h"
#include "forms/message_box.h"

namespace kinfold {
namespace {

// The box's text. A long run changes it tens of thousands of times between
// two redraws, so a change only stores the text, in place, and the label
// takes it when it is drawn.
class ProgressLabel : public Label {
 public:
  using Label::Label;
  void SetText(std::string_view text) { pending_.assign(text.data(), text.size()); }
  void Draw(Canvas& canvas, bool focused) override {
    if (caption() != pending_) set_caption(pending_);
    Label::Draw(canvas, focused);
  }

 private:
  std::string pending_;
};

class PleaseWaitForm : public Form {
 public:
  explicit PleaseWaitForm(Application& app) : Form(app, "PleaseWaitBox") {
    // Wider than any box, so that the box's edge, not the label, cuts the text.
    Label1.Move(1, 2, 1, kScreenCols);
    Label1.set_use_mnemonic(false);
  }
  ProgressLabel Label1{*this, "Label1"};
};

}  // namespace

void ShowPleaseWait(Application& app, const std::string& title, const std::string& text,
                    int width) {
  PleaseWaitForm& box = app.Load<PleaseWaitForm>();
  box.set_caption(title);
  box.Move(7, 20, 5, width);
  box.Label1.SetText(text);
  box.Show();
  app.Present();
}

std::function<void(std::string_view)> PleaseWaitTextSink(Application& app) {
  PleaseWaitForm* box = app.Find<PleaseWaitForm>();
  return [&app, box](std::string_view text) {
    if (box == nullptr) return;
    box->Label1.SetText(text);
    app.RefreshNow();
  };
}

void HidePleaseWait(Application& app) {
  if (PleaseWaitForm* box = app.Find<PleaseWaitForm>()) box->Unload();
  app.RefreshNow();
}

bool WithPleaseWait(Application& app, const PleaseWaitBox& box, std::string_view command,
                    const std::function<Status()>& work) {
  ShowPleaseWait(app, box.title, box.text, box.width);
  Status done = work();
  HidePleaseWait(app);
  if (!done) MsgBox(app, done.error().Describe(), kMbOkOnly, command);
  return done.ok();
}

}  // namespace kinfold
