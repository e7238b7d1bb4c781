#include "app/memo_log.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>

#include "app/system_text.h"

namespace ern {

void TMemoLog::Append(std::string_view line) {
  QTextCursor cursor(memo_->document());
  cursor.movePosition(QTextCursor::End);
  // A last line that is empty (an empty box, or text the user ended with Enter) takes the new
  // line; any other last line is kept whole and the new one starts below it.
  if (!cursor.block().text().isEmpty())
    cursor.insertBlock();
  cursor.insertText(SystemText(line));
  // As the list of lines of a text box does: the caret goes to the end, the end comes into view.
  memo_->setTextCursor(cursor);
  memo_->ensureCursorVisible();
  memo_->repaint();
}

}  // namespace ern
