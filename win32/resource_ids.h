// Numbers of the resources of ern.exe, shared by the resource script and the code.
#pragma once

#define ERN_ICON 1
#define ERN_PLAY_GLYPH 101
#define ERN_CLOSE_GLYPH 102
