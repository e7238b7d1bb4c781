// A face for the window's behaviour without any window: it records what the behaviour asks of it,
// in order, as short lines, and keeps Memo1 as a string that a test can also type into.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "files/cp1251.h"
#include "ui/main_view.h"
#include "ui/memo_log.h"

namespace ern::test {

// Memo1 as Windows-1251 text.
class TFakeMemo : public ui::TMemoBox {
 public:
  explicit TFakeMemo(std::vector<std::string>* events = nullptr) : events_(events) {}

  bool EndsWithEmptyLine() const override { return Text.empty() || Text.back() == '\n'; }
  bool ChangedSinceAdd() const override { return typed_; }
  void AddAtEnd(std::string_view text) override {
    Text += text;
    typed_ = false;
    ++Adds;
  }
  void ShowEnd() override {
    ++Shows;
    if (events_ != nullptr)
      events_->push_back("log shown");
    if (on_show)
      on_show();
  }

  // The user types at the end of the text.
  void Type(std::string_view text) {
    Text += text;
    typed_ = true;
  }

  std::string Text;
  int Adds = 0;
  int Shows = 0;
  std::function<void()> on_show;

 private:
  std::vector<std::string>* events_;
  bool typed_ = false;
};

// The rest of the window; Events holds one line per call.
class TFakeView : public ui::TMainView {
 public:
  void SetControls(const ui::TControls& enabled) override { Events.push_back(Describe(enabled)); }
  int SelectedModeItem() const override {
    Events.push_back("mode item read");
    return ModeItem;
  }
  void SetBusyCursor(bool busy) override { Events.push_back(busy ? "busy on" : "busy off"); }
  void ShowBox(const ui::TMessageBox& box) override {
    Boxes.push_back(box);
    Events.push_back(std::string(box.Icon == ui::TBoxIcon::Stop ? "error box" : "info box") + " [" +
                     cp1251::ToShownUtf8(box.Caption) + "] " + cp1251::ToShownUtf8(box.Text));
    if (on_box)
      on_box(box);
  }
  void CloseWindow() override { Events.push_back("close window"); }
  void DiscardInput() override { Events.push_back("input discarded"); }

  static std::string Describe(const ui::TControls& c) {
    const auto on = [](bool enabled) { return enabled ? "on" : "off"; };
    return std::string("Play ") + on(c.PlayBitBtn) + ", Close " + on(c.CloseBitBtn) + ", Group " +
           on(c.ModeRadioGroup);
  }

  int ModeItem = 2;
  mutable std::vector<std::string> Events;
  std::vector<ui::TMessageBox> Boxes;
  // Runs inside a box, while it stands.
  std::function<void(const ui::TMessageBox&)> on_box;
};

}  // namespace ern::test
