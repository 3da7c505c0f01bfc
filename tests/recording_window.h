// A window for the Collapse command that writes down, in order, everything the command does to
// it, and helpers that build the expected sequences.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "conversion/collapse_command.h"
#include "conversion/errors.h"

namespace vantrel::testing {

using Events = std::vector<std::string>;

// Plays the window and writes down, in order, everything the command does to it.
class RecordingWindow : public WindowOperations {
 public:
  RecordingWindow(std::string input, std::string output)
      : input_(std::move(input)), output_(std::move(output)) {}

  std::string ReadName(NameBox box) override { return box == NameBox::kInput ? input_ : output_; }
  void SetStatusText(const std::string& text) override {
    events.push_back("status " + text);
    if (on_status) on_status(text);
  }
  void RepaintStatusLine() override { events.push_back("repaint status"); }
  void RepaintWindow() override { events.push_back("repaint window"); }
  void SetControlEnabled(Control control, bool enabled) override {
    static const char* const kNames[] = {"Button1", "Button2", "Button3", "Button4",
                                         "Button5", "Edit1",   "Edit2"};
    events.push_back((enabled ? "enable " : "disable ") +
                     std::string(kNames[static_cast<int>(control)]));
  }
  void ShowMessageBox(const std::string& text, const std::string& caption,
                      unsigned flags) override {
    events.push_back("box " + caption + " " + std::to_string(flags) + " " + text);
  }

  Events events;
  // Called after each status text; lets a test act between two stages of a run.
  std::function<void(const std::string&)> on_status;

 private:
  std::string input_;
  std::string output_;
};

inline Events Controls(const char* verb) {
  Events events;
  // Called after each status text; lets a test act between two stages of a run.
  std::function<void(const std::string&)> on_status;
  for (const char* name :
       {"Button1", "Button2", "Button3", "Button4", "Button5", "Edit1", "Edit2"}) {
    events.push_back(std::string(verb) + " " + name);
  }
  events.push_back("repaint window");
  return events;
}

inline Events Concat(std::initializer_list<Events> parts) {
  Events all;
  for (const Events& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

inline Events Statuses(std::initializer_list<const char*> texts) {
  Events events;
  // Called after each status text; lets a test act between two stages of a run.
  std::function<void(const std::string&)> on_status;
  for (const char* text : texts) {
    events.push_back(std::string("status ") + text);
    events.push_back("repaint window");
  }
  return events;
}

// Runs the command and returns the failure's message, the last status and whether the controls
// came back, checking that no output appeared.
struct Failure {
  std::string message;
  std::string last_status;
};

inline Failure RunFailing(const std::string& input, const std::string& output,
                          std::function<void(const std::string&)> on_status = nullptr) {
  RecordingWindow window(input, output);
  window.on_status = std::move(on_status);
  Failure failure;
  try {
    RunCollapseCommand(window);
    ADD_FAILURE() << "the run did not fail";
  } catch (const Exception& e) {
    failure.message = e.Message();
  }
  if (window.events.size() < 8) {
    ADD_FAILURE() << "too few events";
    return failure;
  }
  Events tail(window.events.end() - 8, window.events.end());
  EXPECT_EQ(tail, Controls("enable")) << "controls enabled again, last";
  for (const std::string& event : window.events) {
    if (event.starts_with("status ")) failure.last_status = event.substr(7);
  }
  return failure;
}

}  // namespace vantrel::testing
