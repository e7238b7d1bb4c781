// The context menu of Memo1: the items of a stock text box, in Russian, each with its shortcut
// shown, and each enabled as the text, the selection, the undo list and the clipboard allow.
#pragma once

class QMenu;

namespace ern {

class TMemoEdit;

// A new menu, a child of the memo, for the caller to show (and to delete, or to let delete itself
// once closed).
QMenu* MakeMemoContextMenu(TMemoEdit& memo);

}  // namespace ern
