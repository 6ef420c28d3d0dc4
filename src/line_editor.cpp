// Tab completion, the same wherever line editing has it.
#include "line_editor.h"

#include <cstring>
#include <string>

Completion complete(const char* const* words, const std::string& typed) {
  Completion c{typed, {}};
  std::string common;
  for (const char* const* word = words; word != nullptr && *word != nullptr; ++word) {
    if (std::strncmp(*word, typed.c_str(), typed.size()) != 0) continue;
    if (c.matches.empty()) {
      common = *word;
    } else {
      // The terminating null matches no character of common, so the scan cannot run past a shorter
      // word; "save" then "sort" leave "s".
      std::string::size_type n = 0;
      while (n < common.size() && common[n] == (*word)[n]) ++n;
      common.resize(n);
    }
    c.matches.emplace_back(*word);
  }
  // With no match common is empty, so the typed text stays as it was.
  if (common.size() > typed.size()) c.line = common;
  return c;
}
