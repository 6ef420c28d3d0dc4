// Line editing on Windows: the console's own. A console reads a whole line
// with its editing keys (arrows, Home and End, history with the up and down
// arrows and F7) before the program sees it, so there is nothing to install.
#include "line_editor.h"

bool installLineEditing(CompletionWords /*words*/) { return false; }
