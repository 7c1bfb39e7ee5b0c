#include "platform/message_box.h"

#include <deque>
#include <optional>
#include <span>
#include <mutex>
#include <string>

#include "platform/init.h"
#include "platform/journal.h"
#include "platform/layer_reset.h"
#include "platform/log.h"
#include "platform/terminate_signal.h"
#include "platform/timer.h"

namespace plat {
namespace {

std::mutex g_box_mutex;
std::deque<int> g_box_answers;
MessageBoxShower g_shower;

std::optional<int> next_box_answer() {
  std::lock_guard<std::mutex> lock(g_box_mutex);
  if (g_box_answers.empty()) return std::nullopt;
  int answer = g_box_answers.front();
  g_box_answers.pop_front();
  return answer;
}

}  // namespace

int default_answer(Buttons buttons, int default_button) {
  static const int kOk[] = {answer_ok};
  static const int kOkCancel[] = {answer_ok, answer_cancel};
  static const int kYesNo[] = {answer_yes, answer_no};
  static const int kYesNoCancel[] = {answer_yes, answer_no, answer_cancel};
  std::span<const int> set;
  switch (buttons) {
    case Buttons::ok: set = kOk; break;
    case Buttons::ok_cancel: set = kOkCancel; break;
    case Buttons::yes_no: set = kYesNo; break;
    case Buttons::yes_no_cancel: set = kYesNoCancel; break;
  }
  // A default past the set falls back to the first button, as the system did.
  if (default_button < 0 || size_t(default_button) >= set.size()) default_button = 0;
  return set[size_t(default_button)];
}

int ending_answer(Buttons buttons) {
  switch (buttons) {
    case Buttons::ok_cancel:
    case Buttons::yes_no_cancel: return answer_cancel;
    case Buttons::yes_no: return answer_no;
    case Buttons::ok: break;
  }
  return answer_ok;
}

int message_box(Hwnd owner, std::string_view text, std::string_view caption, Buttons buttons,
                Icon icon, int default_button) {
  if (caption.empty()) caption = "错误";
  int answer = default_answer(buttons, default_button);
  if (!on_ui_thread()) {
    log_line("message box from another thread answered by default: %.*s", int(text.size()),
             text.data());
    return answer;
  }
  // A box asked for by a message answered while another box is up (see
  // the box's wait) is not stacked on it.
  if (detail::modal_box_up()) {
    log_line("message box while another is up answered by default: %.*s", int(text.size()),
             text.data());
    return answer;
  }
  MessageBoxShower shower;
  {
    std::lock_guard<std::mutex> lock(g_box_mutex);
    shower = g_shower;
  }
  const bool ending = detail::terminating();
  if (ending)
    log_line("message box not shown, the program is ending: %.*s", int(text.size()), text.data());
  // Nothing of the program's runs while the box is up: no tick, timer or post.
  detail::ModalScope modal;
  if (shower) {
    if (ending) return ending_answer(buttons);
    answer = shower({owner, text, caption, buttons, icon, default_button});
    // Taken down by a terminate signal: nobody answered it.
    return detail::terminating() ? ending_answer(buttons) : answer;
  }
  // Headless: the scripted answer, but none while the program ends.
  if (ending) {
    answer = ending_answer(buttons);
  } else if (auto scripted = next_box_answer()) {
    answer = *scripted;
  }
  JournalEntry e;
  e.kind = JournalKind::message_box;
  e.owner = owner;
  e.text = std::string(text);
  e.detail = std::string(caption);
  e.values = {int64_t(buttons), int64_t(icon), int64_t(default_button), int64_t(answer)};
  Journal::record(std::move(e));
  return answer;
}

void queue_message_box_answer(int answer) {
  std::lock_guard<std::mutex> lock(g_box_mutex);
  g_box_answers.push_back(answer);
}

void set_message_box_shower(MessageBoxShower shower) {
  std::lock_guard<std::mutex> lock(g_box_mutex);
  g_shower = std::move(shower);
}

namespace detail {
void reset_message_boxes() {
  std::lock_guard<std::mutex> lock(g_box_mutex);
  g_box_answers.clear();
  g_shower = nullptr;
}
}  // namespace detail

}  // namespace plat
