// quorvel: keeps a ranking of 42 presidents, read from and saved to "in.txt"
// in the current folder, through a small command shell on the console.
#include <iostream>

#include "display_width.h"
#include "line_editor.h"
#include "shell.h"

int main() {
  // Buffered standard streams: long input lines are read in blocks. Reads
  // still flush the prompt first, since std::cin stays tied to std::cout.
  std::ios::sync_with_stdio(false);
  // The user's character encoding, for the line editor and the table's
  // columns; nothing else of the locale.
  useLocaleEncoding();
  installLineEditing(commandWords);
  runSession();
}
