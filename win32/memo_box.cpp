#include "win32/memo_box.h"

#include <array>

#include "files/cp1251.h"
#include "win32/message_loop.h"

namespace ern::win32 {

namespace {

// The UTF-16 that the window shows for each Windows-1251 byte.
std::array<wchar_t, 256> ShownTable() {
  std::array<wchar_t, 256> table{};
  for (std::size_t b = 0; b < table.size(); ++b)
    table[b] = static_cast<wchar_t>(cp1251::ShownChar(static_cast<char>(b)));
  return table;
}

}  // namespace

bool TControlMemoBox::ChangedSinceAdd() const {
  return added_ && control_.Text().Revision() != added_revision_;
}

void TControlMemoBox::AddAtEnd(std::string_view text) {
  static const std::array<wchar_t, 256> kShown = ShownTable();
  // One pass, into memory that the batches before have touched already.
  wide_.resize(text.size());
  wchar_t* out = wide_.data();
  std::size_t size = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const wchar_t c = kShown[static_cast<unsigned char>(text[i])];
    if (c != L'\r') {
      out[size++] = c;
      continue;
    }
    out[size++] = L'\n';
    if (i + 1 < text.size() && text[i + 1] == '\n')
      ++i;
  }
  control_.Append(std::wstring_view(wide_).substr(0, size));
  added_revision_ = control_.Text().Revision();
  added_ = true;
}

void TControlMemoBox::ShowEnd() {
  control_.ShowEnd();
  // The rest of the window as well: one restored or uncovered during a run is drawn at the log's
  // pace, not left black until the run ends.
  PaintWithoutInput();
}

}  // namespace ern::win32
