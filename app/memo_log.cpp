#include "app/memo_log.h"

#include <QObject>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include "app/system_text.h"

namespace ern {

TMemoLog::TMemoLog(QPlainTextEdit* memo) : memo_(memo) {
  edits_ = QObject::connect(memo_->document(), &QTextDocument::contentsChanged, memo_, [this] {
    if (!appending_)
      ends_with_own_line_ = false;
  });
}

TMemoLog::~TMemoLog() {
  QObject::disconnect(edits_);
}

void TMemoLog::Append(std::string_view line) {
  QTextCursor cursor(memo_->document());
  cursor.movePosition(QTextCursor::End);
  // After a line of its own (an empty one too) a line always starts below. Otherwise an empty
  // last line (an empty box, or text that the user ended with Enter) takes the new line, and any
  // other last line is kept whole with the new one below it.
  if (ends_with_own_line_ || !cursor.block().text().isEmpty())
    cursor.insertBlock();
  appending_ = true;
  cursor.insertText(SystemText(line));
  appending_ = false;
  ends_with_own_line_ = true;
  // As the lines of a text box do: the caret goes to the end, the end comes into view.
  memo_->setTextCursor(cursor);
  memo_->ensureCursorVisible();
  memo_->repaint();
}

}  // namespace ern
