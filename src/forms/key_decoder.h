#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "forms/event.h"

namespace kinfold {

// Turns the bytes a terminal sends into keys and mouse clicks. It does no
// I/O and keeps no clock: the caller feeds what it read with the time it
// read it, and calls Flush once Deadline has passed, since a lone Esc is told
// apart from the start of a sequence (or from Alt with a key) only by the
// pause after it.
//
// It knows the sequences of xterm, the Linux console, tmux, screen, rxvt and
// the VT220 at once, whatever the terminal claims to be: Home as ESC [1~,
// ESC [7~, ESC [H or ESC OH; F1 as ESC OP, ESC [11~ or ESC [[A; modifiers as
// ESC [1;5H (xterm) or ESC [7^ (rxvt). A sequence it does not know is
// dropped whole, never typed. Text arrives as UTF-8 and leaves as code page
// 437.
class KeyDecoder {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;

  // The pause after which an Esc with nothing after it is the Esc key.
  static constexpr std::chrono::milliseconds kEscapeWait{25};
  // Two presses on one cell within this time are a double-click.
  static constexpr std::chrono::milliseconds kDoubleClickTime{400};
  // Longer sequences are garbage: they are dropped as they arrive.
  static constexpr size_t kMaxSequence = 64;

  // Decodes `bytes` read at `now`; returns the events they complete.
  std::vector<Event> Feed(std::string_view bytes, TimePoint now);
  // Decides what waits when the pause has passed: a lone Esc is the Esc key,
  // ESC [ and ESC O are Alt+[ and Alt+O, an unfinished sequence is dropped.
  // Before the deadline it returns nothing.
  std::vector<Event> Flush(TimePoint now);
  // When Flush has something to decide; the time of the last byte plus the
  // wait. Meaningful only while HasPending.
  TimePoint Deadline() const { return last_byte_ + kEscapeWait; }
  bool HasPending() const { return !pending_.empty() || discarding_; }
  // How many typed characters code page 437 could not hold since last asked.
  int TakeRefused();
  // Whether the left button's press has come and its release not yet.
  bool button_held() const { return button_held_; }

 private:
  void Decode(bool final, TimePoint now, std::vector<Event>& out);
  // What one token at the start of `pending_` gives: its length (0 when it
  // is not complete yet); an event when it is one the program knows.
  size_t DecodeOne(bool final, TimePoint now, std::vector<Event>& out);
  // ESC [ and ESC O sequences, at the start of `pending_`.
  size_t DecodeCsi(bool final, TimePoint now, std::vector<Event>& out);
  size_t DecodeSs3(bool final, std::vector<Event>& out);
  size_t DecodeText(bool final, std::vector<Event>& out);
  // The index of the final byte of the sequence whose parameters start at
  // `start`; nothing when it has none yet or is broken off, and then
  // `length` is what to drop (0: wait for more).
  std::optional<size_t> FinalByte(size_t start, bool final, size_t& length);
  void Click(int row, int col, TimePoint now, std::vector<Event>& out);

  std::string pending_;
  bool discarding_ = false;  // inside an overlong sequence, until its end
  TimePoint last_byte_{};
  int refused_ = 0;
  bool button_held_ = false;
  TimePoint last_click_{};
  int last_click_row_ = -1;
  int last_click_col_ = -1;
};

}  // namespace kinfold
