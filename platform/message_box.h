// The few native message boxes (the engine draws every other box).  A box
// blocks the UI thread: no tick, timer or post runs until it is answered.
// Messages that other threads and processes send to the thread's windows
// (the hall's records) are answered meanwhile, as a modal box's loop does;
// a box one of them asks for is answered with its default button.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "platform/message_queue.h"

namespace plat {

enum class Buttons { ok, ok_cancel, yes_no, yes_no_cancel };
enum class Icon { none, stop, question, warning, information };
enum Answer { answer_ok = 1, answer_cancel = 2, answer_yes = 6, answer_no = 7 };

// [ui] Shows a modal box and returns the answer.  `default_button` counts the
// set's buttons from 0 (ok; ok, cancel; yes, no; yes, no, cancel).  An empty
// caption is "错误".  From another thread the box is logged and answered with
// its default button.  Once a terminate signal came (terminate_signal.h) no
// one answers: a box up is taken down and none is shown, and the answer is
// `ending_answer`.
int message_box(Hwnd owner, std::string_view text, std::string_view caption, Buttons buttons,
                Icon icon, int default_button = 0);

// The answer the default button gives.
int default_answer(Buttons buttons, int default_button);
// The answer that starts nothing, for a box nobody answers: cancel where the
// set has it, else no, else ok.
int ending_answer(Buttons buttons);

// Headless: the next box gives this answer instead of its default (answers
// are used in the order given; shutdown forgets the rest).
void queue_message_box_answer(int answer);

// For an interactive backend: shows the box on the screen.
struct MessageBoxRequest {
  Hwnd owner;
  std::string_view text;
  std::string_view caption;
  Buttons buttons;
  Icon icon;
  int default_button;
};
using MessageBoxShower = std::function<int(const MessageBoxRequest&)>;
void set_message_box_shower(MessageBoxShower shower);  // empty: the headless box

}  // namespace plat
