// The run log of the window: lines appended to the text box Memo1, which the user may edit too.
// The append rule is plain text operations, the same for every face; drawing is held back so that
// a run of a million lines spends next to nothing on its log.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "files/run_log.h"

namespace ern::ui {

// Memo1 as the run log needs it; each face implements it over its own text box.
class TMemoBox {
 public:
  virtual ~TMemoBox() = default;
  // True when the box holds no text or its text ends with a line break (its last line is empty).
  virtual bool EndsWithEmptyLine() const = 0;
  // True when the user changed the text since the last AddAtEnd.
  virtual bool ChangedSinceAdd() const = 0;
  // Adds Windows-1251 text at the very end, after whatever the box holds, the user's typing
  // included; "\n" breaks a line. The caret goes to the end. Nothing need be drawn yet.
  virtual void AddAtEnd(std::string_view text) = 0;
  // Draws the box at once, with the end of its text in view: during a run the window handles no
  // messages, so nothing else would draw it.
  virtual void ShowEnd() = 0;
};

class TMemoLog : public TRunLog {
 public:
  using Clock = std::chrono::steady_clock;
  using Now = Clock::time_point (*)();

  // The box is drawn at most once per interval while lines come, and once at the end.
  static constexpr std::chrono::milliseconds kShowInterval{40};
  // A box that takes longer to take its lines and draw them (a text box whose cost grows with
  // its text or with the lines it takes at once, a display that draws slowly) waits this many
  // times that long before the next drawing: the log then costs at most about a twentieth of a
  // run...
  static constexpr int kShowCostFactor = 19;
  // ...but never longer than this, so that the log still moves several times a second while lines
  // come however slow one drawing was (the lines that came meanwhile make the next batch larger,
  // which a longer wait would only make slower in turn).
  static constexpr std::chrono::milliseconds kLongestWait{250};

  explicit TMemoLog(TMemoBox& box, Now now = &Clock::now);

  // Adds the line as a new last line: after a line that the log appended, and after any last
  // line that is not empty, a line break comes first; an empty last line (an empty box, or text
  // that the user ended with Enter) takes the line itself. A lone line feed inside the line stays
  // in it. The box is drawn when the last drawing is kShowInterval old (or kShowCostFactor times
  // its cost, where that is longer, up to kLongestWait); until then the line waits in the log.
  void Append(std::string_view line) override;

  // Puts every waiting line into the box and draws it: at the end of a start and of a run, before
  // any box is shown.
  void ShowAppended();

 private:
  TMemoBox& box_;
  Now now_;
  std::string waiting_;         // lines not yet in the box, with their line breaks
  bool lines_waiting_ = false;  // waiting_ holds lines (an empty line holds no byte)
  bool appended_ = false;       // the log has appended a line
  bool unshown_ = false;        // the box holds text that it has not drawn
  Clock::time_point shown_{};
  Clock::duration wait_ = kShowInterval;  // from shown_ to the next drawing
};

}  // namespace ern::ui
