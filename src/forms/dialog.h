#pragma once

#include <optional>
#include <utility>

#include "forms/form.h"

namespace kinfold {

// A modal form that answers with a value of type R. Exec shows it and runs
// the loop until it closes; the answer is what a handler gave to Done, or
// nothing when the form closed any other way (Cancel, Esc, the control box,
// input that ran out). The form is unloaded when Exec returns.
template <typename R>
class Dialog : public Form {
 public:
  using Form::Form;

  std::optional<R> Exec() {
    answer_.reset();
    ShowModal();
    std::optional<R> answer = std::move(answer_);
    Unload();
    return answer;
  }

  // Ends the dialog with `answer`.
  void Done(R answer) {
    answer_ = std::move(answer);
    Unload();
  }

 private:
  std::optional<R> answer_;
};

}  // namespace kinfold
