// The user's documents quote the program: its messages, its prompts and its
// command words. Each quote must be exactly what the program writes, or a
// kind of text this test knows, or one the test lists for its document; so a
// user who looks for a message in the documents finds it, and a message
// renamed in the program fails wherever a document still quotes it. The
// documents: README.md, the man page docs/quorvel.1 and the Windows guide
// packaging/windows/README.txt.
//
// What the program writes is taken from the dialogue tests' texts
// (dialogue_texts.h), which those tests hold the program to, with NAME,
// REASON and a record's number N standing for what varies; the command words
// from the program's own tables. A quote is whatever a document sets apart
// as text of the program: a code span or a line of a code block (README.md),
// bold text or a line of a literal block (the man page), text in double
// quotes or an indented line (the Windows guide); bold text, a code span and
// a quote in double quotes go on over a line end, as a reader reads them.
// Each quote must be:
//  - a whole line the program writes, or a part of one, with a reason the
//    program or the system gives where the line has one; or
//  - a prompt followed by what is typed at it, or by more of the program's
//    lines (a session through a pipe, where nothing typed is shown); or
//  - of a kind the test knows and near none of the program's texts: a file
//    name, a command line of the shell, a setting, a key, what the user
//    types (an answer, a number, a record), a section of the document, and
//    in README.md, which those who build the program read, a name of the
//    code; or
//  - on the document's short list of its other quotes, kept below.
// Near means: holding a long part of a line the program writes, or that
// part with a letter or two mistyped; or a command word with one letter
// mistyped. A quote that fails is named with its document and line. And
// each document's section on the commands lists exactly the command words
// of the program's two prompts.
//
// The man page, the user's reference, must quote every line the program
// writes. Last, the test mistypes each quote it found to be the program's,
// one at a time, and checks that the mistyped document fails; and the check
// itself is fed small documents with the faults it exists to find.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstring>
#include <utility>
// GCC 12 at -O2 with the sanitizers warns inside <regex> itself of a
// std::function it takes to be used uninitialised (a false positive of
// libstdc++'s own code, not of this test's).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <regex>
#pragma GCC diagnostic pop
#else
#include <regex>
#endif
#include <set>
#include <string>
#include <vector>

#include "dialogue_texts.h"
#include "scratch_dir.h"
#include "shell.h"

namespace {

// ---------------------------------------------------------------------------
// What the program writes

// A line the program writes, with <N>, <NAME> and <REASON> where it varies.
struct Line {
  std::string text;
  bool prompt;  // written without a line end, the user's typing after it
};

// Where a number stands in a text below: a record's, which varies.
const char kAnyRecordNumber[] = "98765";
const std::string kAnyRecord = kAnyRecordNumber;

// Why the program could not write a file: the system's words, or one of the
// program's own reasons, which a document must quote as the program writes
// them.
std::vector<std::string> programReasons() {
  return {damagedRecord(std::stoi(kAnyRecordNumber)), namelessRecord(std::stoi(kAnyRecordNumber)),
          kBeyondRosterReason};
}

const char* const kPlaceholders[] = {"<N>", "<NAME>", "<REASON>"};

std::vector<Line> programLines() {
  // What the program writes, a line end after each whole line: the text
  // after the last line end is a prompt.
  const std::string dialogue[] = {
      kStart,
      kNotFound,
      kPrompt,
      kSortPrompt,
      kSorry,
      kHelp,
      kSortHelp,
      kAbout,
      kLoadQuestion,
      kInvalid,
      kSaving,
      kSaveQuestion,
      kFileName,
      kBadFileName,
      kFirst,
      kSecond,
      kRefused,
      kSaved,
      kChangedQuestion,
      kBeyondRosterStart,
      damagedFrom(std::stoi(kAnyRecord)),
      couldNotWrite("<NAME>", "<REASON>"),
  };
  // Parts of lines: the reasons in.txt is not written for, and the names
  // of the two files.
  std::vector<std::string> parts = programReasons();
  parts.push_back(kTableFile);
  parts.emplace_back("in.txt");
  std::vector<Line> all;
  const auto add = [&all](std::string line, bool prompt) {
    for (std::string::size_type at = line.find(kAnyRecord); at != std::string::npos;
         at = line.find(kAnyRecord)) {
      line.replace(at, kAnyRecord.size(), "<N>");
    }
    if (std::none_of(all.begin(), all.end(), [&](const Line& l) { return l.text == line; })) {
      all.push_back({line, prompt});
    }
  };
  for (const std::string& text : dialogue) {
    std::string::size_type from = 0;
    for (std::string::size_type end = text.find('\n'); end != std::string::npos;
         end = text.find('\n', from)) {
      add(text.substr(from, end - from), false);
      from = end + 1;
    }
    if (from < text.size()) add(text.substr(from), true);
  }
  for (const std::string& part : parts) add(part, false);
  return all;
}

// The line as a pattern: a record's number as digits or N, a name or a
// reason as any text, each of those a group; `reasons` tells which of the
// groups are reasons.
std::regex patternOf(const std::string& text, std::vector<bool>* reasons = nullptr) {
  std::string pattern;
  for (std::string::size_type k = 0; k < text.size();) {
    if (text.compare(k, 3, "<N>") == 0) {
      pattern += "(?:[0-9]+|N)";
      k += 3;
    } else if (text.compare(k, 6, "<NAME>") == 0 || text.compare(k, 8, "<REASON>") == 0) {
      pattern += "(.+)";
      const bool reason = text.compare(k, 8, "<REASON>") == 0;
      if (reasons != nullptr) reasons->push_back(reason);
      k += reason ? 8 : 6;
    } else {
      if (std::string("\\^$.|?*+()[]{}").find(text[k]) != std::string::npos) pattern += '\\';
      pattern += text[k++];
    }
  }
  return std::regex(pattern);
}

// The parts of the line between what varies.
std::vector<std::string> fixedParts(const std::string& text) {
  std::vector<std::string> parts(1);
  for (std::string::size_type k = 0; k < text.size();) {
    const char* const* p =
        std::find_if(std::begin(kPlaceholders), std::end(kPlaceholders),
                     [&](const char* h) { return text.compare(k, std::strlen(h), h) == 0; });
    if (p != std::end(kPlaceholders)) {
      parts.emplace_back();
      k += std::strlen(*p);
    } else {
      parts.back() += text[k++];
    }
  }
  return parts;
}

// The command words of both prompts.
std::set<std::string> commandWordsOfBothPrompts() {
  std::set<std::string> words;
  for (const std::string& prompt : {kPrompt, kSortPrompt}) {
    for (const char* const* w = commandWords(prompt); *w != nullptr; ++w) words.insert(*w);
  }
  return words;
}

// ---------------------------------------------------------------------------
// How near two texts are

// The fewest letters to change, add or take away (or two neighbours to
// exchange) to make `a` into `b`.
std::size_t distance(const std::string& a, const std::string& b) {
  std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    for (std::size_t j = 1; j <= b.size(); ++j) {
      d[i][j] =
          std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
      }
    }
  }
  return d[a.size()][b.size()];
}

bool isWordCharacter(char ch) { return std::isalnum(static_cast<unsigned char>(ch)) != 0; }

// Whether a stretch of `text` may begin or end at `j`: not inside a word.
bool isWordBoundary(const std::string& text, std::size_t j) {
  return j == 0 || j == text.size() || !isWordCharacter(text[j - 1]) || !isWordCharacter(text[j]);
}

// The fewest characters in which `part` differs from a stretch of `text` as
// long as it that begins and ends between words; npos where there is none.
std::size_t mismatchesWithin(const std::string& part, const std::string& text) {
  std::size_t best = std::string::npos;
  for (std::size_t j = 0; j + part.size() <= text.size(); ++j) {
    if (!isWordBoundary(text, j) || !isWordBoundary(text, j + part.size())) continue;
    std::size_t differ = 0;
    for (std::size_t i = 0; i < part.size(); ++i) differ += part[i] == text[j + i] ? 0 : 1;
    best = std::min(best, differ);
  }
  return best;
}

// The fewest changes that make `part` into some stretch of `text` that
// begins and ends between words: 0 where `text` holds it so.
std::size_t distanceWithin(const std::string& part, const std::string& text) {
  const std::size_t far = part.size() + text.size() + 1;
  std::vector<std::size_t> before(text.size() + 1), now(text.size() + 1);
  for (std::size_t j = 0; j <= text.size(); ++j) before[j] = isWordBoundary(text, j) ? 0 : far;
  for (std::size_t i = 1; i <= part.size(); ++i) {
    now[0] = i;
    for (std::size_t j = 1; j <= text.size(); ++j) {
      now[j] =
          std::min({before[j] + 1, now[j - 1] + 1, before[j - 1] + (part[i - 1] == text[j - 1] ? 0 : 1)});
    }
    std::swap(before, now);
  }
  std::size_t best = far;
  for (std::size_t j = 0; j <= text.size(); ++j) {
    if (isWordBoundary(text, j)) best = std::min(best, before[j]);
  }
  return best;
}
// The system's words for why a file could not be written, which the program
// passes on: the C library's (strerror, in the C locale) and the few of
// Windows' (FormatMessage, which cannot be asked here) that its guide
// quotes.
std::set<std::string> systemsReasons() {
  std::set<std::string> reasons = {
      "Access is denied.",
      "The system cannot find the path specified.",
      "There is not enough space on the disk.",
      "The process cannot access the file because it is being used by another process.",
  };
  for (int e = 1; e < 256; ++e) {
    const std::string text = std::strerror(e);
    if (text.rfind("Unknown error", 0) != 0) reasons.insert(text);
  }
  return reasons;
}

// ---------------------------------------------------------------------------
// The checker

struct Checker {
  std::vector<Line> lines;
  std::vector<std::regex> patterns;
  std::vector<std::vector<bool>> reasonGroups;  // for each pattern, which of its groups are reasons
  std::vector<std::regex> ownReasons;           // the program's own reasons, as patterns
  std::set<std::string> systemReasons = systemsReasons();
  std::vector<std::string> fragments;  // the fixed parts of every line
  std::vector<std::string> parts;      // those long enough that a mistyping could not make another
  std::set<std::string> words = commandWordsOfBothPrompts();

  // What the program writes; the checker's own test gives it less.
  explicit Checker(std::vector<Line> written = programLines()) : lines(std::move(written)) {
    for (std::string reason : programReasons()) {
      const std::string::size_type at = reason.find(kAnyRecord);
      if (at != std::string::npos) reason.replace(at, kAnyRecord.size(), "<N>");
      ownReasons.push_back(patternOf(reason));
    }
    for (const Line& l : lines) {
      reasonGroups.emplace_back();
      patterns.push_back(patternOf(l.text, &reasonGroups.back()));
      for (const std::string& part : fixedParts(l.text)) {
        fragments.push_back(part);
        if (part.size() >= 8) parts.push_back(part);
      }
    }
  }

  // A reason the program writes: its own, as it writes it, or the
  // system's words; "REASON" stands for any.
  bool isAReason(const std::string& text) const {
    if (text == "REASON" || systemReasons.count(text) != 0) return true;
    return std::any_of(ownReasons.begin(), ownReasons.end(),
                       [&](const std::regex& own) { return std::regex_match(text, own); });
  }

  // A whole line the program writes, or a part of one.
  bool isTheProgramsText(const std::string& q) const {
    if (q.empty()) return false;
    for (std::size_t k = 0; k < patterns.size(); ++k) {
      std::smatch m;
      if (!std::regex_match(q, m, patterns[k])) continue;
      // What stands for a name is anything not near the program's text; a
      // reason is one the program gives.
      bool partsHold = true;
      for (std::size_t g = 1; g < m.size(); ++g) {
        const bool reason = reasonGroups[k].at(g - 1);
        partsHold = partsHold && (reason ? isAReason(m[g].str()) : problem(m[g].str()).empty());
      }
      if (partsHold) return true;
    }
    // A part of a line: a whole one between what varies (its blanks at
    // either end may be left out, as after a prompt), or a few letters
    // of one. A long part cut short is not the program's text.
    for (const std::string& fragment : fragments) {
      const std::string::size_type first = fragment.find_first_not_of(' ');
      const std::string trimmed = first == std::string::npos
                                      ? ""
                                      : fragment.substr(first, fragment.find_last_not_of(' ') + 1 - first);
      if (q == fragment || q == trimmed || (q.size() < 8 && fragment.find(q) != std::string::npos))
        return true;
    }
    return words.count(q) != 0;
  }

  // Near the program's text without being it.
  bool isNearTheProgramsText(const std::string& q) const {
    for (const std::string& part : parts) {
      if (distanceWithin(part, q) <= 2) return true;
      if (q.size() >= 6 && mismatchesWithin(q, part) == 1) return true;
    }
    if (q.size() >= 3) {
      for (const std::string& w : words) {
        if (distance(q, w) == 1) return true;
      }
    }
    return false;
  }

  // Adds to `quoted` each line of the program that `q` quotes whole: the
  // line, a prompt without its blank, or a prompt with what follows it.
  void linesQuotedBy(const std::string& q, std::set<std::string>& quoted) const {
    for (std::size_t k = 0; k < lines.size(); ++k) {
      const std::string& text = lines[k].text;
      std::smatch m;
      if (std::regex_match(q, m, patterns[k])) {
        quoted.insert(text);
        for (std::size_t g = 1; g < m.size(); ++g) linesQuotedBy(m[g].str(), quoted);  // a reason
      }
      if (!lines[k].prompt) continue;
      if (text.back() == ' ' && q == text.substr(0, text.size() - 1)) quoted.insert(text);
      if (q.size() > text.size() && q.compare(0, text.size(), text) == 0) {
        quoted.insert(text);
        linesQuotedBy(q.substr(text.size()), quoted);
      }
    }
  }

  // What is wrong with the quote; empty when nothing. `recognised`, where
  // given, tells whether it holds the program's text.
  std::string problem(const std::string& q, bool* recognised = nullptr) const {
    if (isTheProgramsText(q)) {
      if (recognised != nullptr) *recognised = true;
      return "";
    }
    for (const Line& l : lines) {
      if (!l.prompt || q.compare(0, l.text.size(), l.text) != 0 || q.size() == l.text.size()) continue;
      // A prompt, then what is typed at it or more of the program's lines.
      if (problem(q.substr(l.text.size())).empty()) {
        if (recognised != nullptr) *recognised = true;
        return "";
      }
    }
    for (std::size_t k = 0; k < patterns.size(); ++k) {
      std::smatch m;
      if (std::regex_match(q, m, patterns[k]) &&
          std::count(reasonGroups[k].begin(), reasonGroups[k].end(), true) > 0)
        return "a reason neither the program nor the system gives";
    }
    if (isNearTheProgramsText(q)) return "near the program's text, but not what it writes";
    return "";
  }
};

// ---------------------------------------------------------------------------
// The quotes of each kind of document

// A quote: its text, and where each of its characters stands in the
// document (npos for one the document's markup makes).
struct Quote {
  std::string text;
  std::vector<std::size_t> at;
};

void append(Quote& q, char ch, std::size_t at) {
  q.text += ch;
  q.at.push_back(at);
}

// Markdown: code spans (which may go on over a line end, read as a blank)
// and the lines of fenced code blocks.
std::vector<Quote> markdownQuotes(const std::string& doc) {
  std::vector<Quote> quotes;
  bool fenced = false;
  for (std::size_t k = 0; k < doc.size();) {
    const bool lineStart = k == 0 || doc[k - 1] == '\n';
    const std::size_t lineEnd = std::min(doc.find('\n', k), doc.size());
    if (lineStart && doc.compare(k, 3, "```") == 0) {
      fenced = !fenced;
      k = lineEnd + 1;
    } else if (lineStart && fenced) {
      Quote q;
      for (std::size_t i = k; i < lineEnd; ++i) append(q, doc[i], i);
      quotes.push_back(q);
      k = lineEnd + 1;
    } else if (doc[k] == '`') {
      // Up to the next backquote, in the same paragraph.
      const std::size_t close = doc.find('`', k + 1);
      const std::size_t paragraphEnd = doc.find("\n\n", k);
      if (close == std::string::npos || close > paragraphEnd) {
        k = lineEnd + 1;
        continue;
      }
      Quote q;
      for (std::size_t c = k + 1; c < close; ++c) {
        if (doc[c] != '\n') {
          append(q, doc[c], c);
          continue;
        }
        append(q, ' ', std::string::npos);
        while (c + 1 < close && doc[c + 1] == ' ') ++c;
      }
      quotes.push_back(q);
      k = close + 1;
    } else {
      ++k;
    }
  }
  return quotes;
}

// The man page's text, character by character, with the font each is in.
struct ManText {
  std::string text;
  std::vector<std::size_t> at;
  std::vector<char> font;  // 'R', 'B' or 'I'
};

// The characters of roff text from `from` to `to` in `font` (which its
// escapes may change), added to `out`.
void roffText(const std::string& doc, std::size_t from, std::size_t to, char& font, ManText& out) {
  auto put = [&](char ch, std::size_t at) {
    out.text += ch;
    out.at.push_back(at);
    out.font.push_back(font);
  };
  for (std::size_t k = from; k < to;) {
    if (doc[k] != '\\' || k + 1 >= to) {
      put(doc[k], k);
      ++k;
      continue;
    }
    const char e = doc[k + 1];
    if (e == 'f' && k + 2 < to) {
      const char f = doc[k + 2];
      font = f == 'P' ? 'R' : f;
      k += 3;
    } else if (e == '(' && k + 3 < to) {
      const std::string name = doc.substr(k + 2, 2);
      const char* shown = name == "dq"   ? "\""
                          : name == "aq" ? "'"
                          : name == "rs" ? "\\"
                          : name == "bu" ? "*"
                                         : "";
      for (const char* c = shown; *c != '\0'; ++c) put(*c, k);
      k += 4;
    } else if (e == '-' || e == 'e' || e == ' ' || e == 't') {
      put(e == '-' ? '-' : e == 'e' ? '\\' : e == 't' ? '\t' : ' ', k + 1);
      k += 2;
    } else {  // \& \% and the like: nothing shown
      k += 2;
    }
  }
}

// A request's arguments: words, or text in double quotes ("" for one).
std::vector<std::pair<std::size_t, std::size_t>> requestArguments(const std::string& doc, std::size_t from,
                                                                  std::size_t to) {
  std::vector<std::pair<std::size_t, std::size_t>> args;
  std::size_t k = from;
  while (k < to) {
    while (k < to && doc[k] == ' ') ++k;
    if (k >= to) break;
    if (doc[k] == '"') {
      const std::size_t start = k + 1;
      std::size_t close = start;
      while (close < to && !(doc[close] == '"' && (close + 1 >= to || doc[close + 1] != '"'))) {
        close += doc[close] == '"' ? 2 : 1;
      }
      args.emplace_back(start, close);
      k = close + 1;
    } else {
      const std::size_t start = k;
      while (k < to && !(doc[k] == ' ' && doc[k - 1] != '\\')) ++k;  // "\\ " is a blank of the word
      args.emplace_back(start, k);
    }
  }
  return args;
}

// The man page: bold text, with what stands in italics within it (a
// placeholder: N, NAME, REASON), and the lines of literal blocks (.nf to
// .fi). Outside literal blocks bold text goes on over a line end, as roff
// fills it: a run that reaches the end of a line and the bold that begins
// the next are one quote, a blank between; a request that breaks the line
// (.PP, .TP and the like) ends it.
std::vector<Quote> manQuotes(const std::string& doc) {
  std::vector<Quote> quotes;
  bool literal = false;
  char textFont = 'R';  // the font of text lines, which goes on from one to the next
  Quote open;           // bold text that reached the end of its line, outside literal blocks
  auto flush = [&] {
    if (!open.text.empty()) quotes.push_back(open);
    open = Quote();
  };
  for (std::size_t k = 0; k < doc.size();) {
    const std::size_t end = std::min(doc.find('\n', k), doc.size());
    ManText line;
    if (doc[k] == '.') {
      char font = 'R';
      std::size_t nameEnd = k + 1;
      while (nameEnd < end && doc[nameEnd] != ' ') ++nameEnd;
      const std::string request = doc.substr(k + 1, nameEnd - k - 1);
      if (request == "nf") literal = true;
      if (request == "fi") literal = false;
      const auto args = requestArguments(doc, nameEnd, end);
      const bool fontRequest =
          request == "B" || request == "I" ||
          (request.size() == 2 && std::string("BRI").find(request[0]) != std::string::npos &&
           std::string("BRI").find(request[1]) != std::string::npos);
      if (request == "B" || request == "I") {
        for (std::size_t a = 0; a < args.size(); ++a) {
          font = request[0];
          if (a > 0) {
            line.text += ' ';
            line.at.push_back(std::string::npos);
            line.font.push_back(font);
          }
          roffText(doc, args[a].first, args[a].second, font, line);
        }
      } else if (fontRequest) {
        for (std::size_t a = 0; a < args.size(); ++a) {
          font = request[a % 2];
          roffText(doc, args[a].first, args[a].second, font, line);
        }
      } else if (request.rfind("\\\"", 0) != 0) {
        flush();  // a request that breaks the line, or begins or ends a block
      }
    } else {
      roffText(doc, k, end, textFont, line);
    }
    if (literal && doc[k] != '.') {
      flush();
      quotes.push_back({line.text, line.at});
    }
    if (line.text.empty() || line.font[0] == 'R') flush();
    for (std::size_t i = 0; i < line.text.size();) {
      if (line.font[i] != 'B') {
        ++i;
        continue;
      }
      Quote q;
      if (i == 0 && !open.text.empty() && !literal) {
        q = open;
        append(q, ' ', std::string::npos);
        open = Quote();
      } else {
        flush();
      }
      for (; i < line.text.size() && line.font[i] != 'R'; ++i) append(q, line.text[i], line.at[i]);
      if (i == line.text.size() && !literal) {
        open = q;
      } else {
        quotes.push_back(q);
      }
    }
    k = end + 1;
  }
  flush();
  return quotes;
}

// Plain text: what stands in double quotes, and the lines of examples,
// indented by four blanks (a list's lines, indented further, are text). A
// quote goes on over a line end (read as a blank, the next line's indent
// left out) to its closing quote in the same paragraph.
std::vector<Quote> plainTextQuotes(const std::string& doc) {
  std::vector<Quote> quotes;
  auto isExample = [&doc](std::size_t lineStart, std::size_t lineEnd) {
    return doc.compare(lineStart, 4, "    ") == 0 && lineStart + 4 < lineEnd && doc[lineStart + 4] != ' ';
  };
  for (std::size_t k = 0; k < doc.size();) {
    std::size_t end = std::min(doc.find('\n', k), doc.size());
    if (isExample(k, end)) {
      Quote q;
      for (std::size_t i = k + 4; i < end; ++i) append(q, doc[i], i);
      quotes.push_back(q);
      k = end + 1;
      continue;
    }
    for (std::size_t i = k; i < end; ++i) {
      if (doc[i] != '"') continue;
      Quote q;
      std::size_t c = i + 1;
      for (;; ++c) {
        if (c >= doc.size()) break;
        if (doc[c] == '"') break;
        if (doc[c] != '\n') {
          append(q, doc[c], c);
          continue;
        }
        // The quote goes on in the next line of its paragraph, if it is text.
        const std::size_t next = c + 1;
        const std::size_t nextEnd = std::min(doc.find('\n', next), doc.size());
        if (doc.find_first_not_of(' ', next) >= nextEnd || isExample(next, nextEnd)) break;
        append(q, ' ', std::string::npos);
        while (c + 1 < nextEnd && doc[c + 1] == ' ') ++c;
      }
      if (c >= doc.size() || doc[c] != '"') break;  // no closing quote: not a quote
      quotes.push_back(q);
      if (c > end) end = std::min(doc.find('\n', c), doc.size());  // on from where it closed
      i = c;
    }
    k = end + 1;
  }
  return quotes;
}

// ---------------------------------------------------------------------------
// The command words each document lists

// The part of `doc` from the line that begins with `from` to the next line
// that begins with `to` (or the end).
std::string section(const std::string& doc, const std::string& from, const std::string& to) {
  std::size_t start = doc.find("\n" + from);
  if (start == std::string::npos) return "";
  start += 1;
  const std::size_t end = doc.find("\n" + to, start + from.size());
  return doc.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// Whether a quote in a section on the commands stands for a command word: a
// run of small letters (two at least, so that the answers y and n are not),
// or "?".
bool looksLikeACommandWord(const std::string& q) {
  if (q == "?") return true;
  return q.size() >= 2 && std::all_of(q.begin(), q.end(), [](char ch) { return ch >= 'a' && ch <= 'z'; });
}

std::set<std::string> wordsQuoted(const std::vector<Quote>& quotes) {
  std::set<std::string> words;
  for (const Quote& q : quotes) {
    if (looksLikeACommandWord(q.text)) words.insert(q.text);
  }
  return words;
}

// The Windows guide's lists: each line that begins with a command word and
// then its description after two blanks or more, and the words of
// "(output, display and ls do the same" and "(switch does the same".
std::set<std::string> plainTextCommandList(const std::string& text) {
  std::set<std::string> words;
  static const std::regex entry("^([a-z?]+) {2,}\\S");
  static const std::regex same("\\(([a-z?, ]+) do(?:es)? the same");
  std::size_t k = 0;
  std::string joined;
  while (k < text.size()) {
    const std::size_t end = std::min(text.find('\n', k), text.size());
    const std::string line = text.substr(k, end - k);
    std::smatch m;
    if (std::regex_search(line, m, entry)) words.insert(m[1]);
    joined += line.substr(line.find_first_not_of(' ') == std::string::npos ? line.size()
                                                                           : line.find_first_not_of(' ')) +
              " ";
    k = end + 1;
  }
  for (std::sregex_iterator m(joined.begin(), joined.end(), same), e; m != e; ++m) {
    std::string list = (*m)[1];
    for (std::string::size_type at = list.find(" and "); at != std::string::npos; at = list.find(" and "))
      list.replace(at, 5, ", ");
    for (std::size_t from = 0; from <= list.size();) {
      const std::size_t comma = std::min(list.find(", ", from), list.size());
      if (comma > from) words.insert(list.substr(from, comma - from));
      from = comma + 2;
    }
  }
  return words;
}

// ---------------------------------------------------------------------------
// What else a document quotes

// A file or a folder: a path (a slash in it), or a name with an extension
// (quorvel.exe, *_test.cpp), a hidden file's name (.clang-tidy), a header
// (<windows.h>), or a manual page (quorvel(1)).
bool isFileName(const std::string& q) {
  static const std::regex path(R"([\w.~*@+-]*(/[\w.~*@+-]+)+/?|[\w.~*@+-]+/)");
  static const std::regex named(R"([\w*@+-][\w.*@+-]*\.[A-Za-z0-9*]+|\.[\w-]+|<[\w./]+>|[\w.-]+\([0-9]\))");
  return std::regex_match(q, path) || std::regex_match(q, named);
}

// The commands a document's command lines start: the shell's own, the
// system's tools the documents send the reader to, and the program.
const std::set<std::string> kCommands = {
    "apt",
    "apt-get",
    "cd",
    "chcp",
    "cmake",
    "cp",
    "ctest",
    "dash",
    "dpkg-buildflags",
    "dpkg-gencontrol",
    "du",
    "fribidi",
    "git",
    "head",
    "lintian",
    "locale",
    "make",
    "man",
    "mkdir",
    "printf",
    "quorvel",
    "quorvel.exe",
    "reprotest",
    "sudo",
    "valgrind",
    "wine",
};

// A command line of the shell: after a shell's prompt ("$ ") if it shows
// one, and settings (NAME=value) if any, a command or a path to a program,
// then whatever its arguments are.
bool isCommandLine(const std::string& q) {
  static const std::regex line(R"((?:\$ )?(?:[A-Z_][A-Z0-9_]*=(?:"[^"]*"|'[^']*'|[^ ]*) +)*([^ ]+)(?: .*)?)");
  std::smatch m;
  if (!std::regex_match(q, m, line)) return false;
  const std::string command = m[1].str();
  return kCommands.count(command) != 0 || command.find('/') != std::string::npos;
}

// A setting: a variable of the environment, alone or with its value, or a
// command's option.
bool isSetting(const std::string& q) {
  static const std::regex setting(R"([A-Z_][A-Z0-9_]*(?:=[^ ]*)?|--?[A-Za-z][\w-]*(?:=[^ ]+)?)");
  return std::regex_match(q, setting);
}

// A key of the keyboard.
bool isKey(const std::string& q) {
  static const std::regex key(
      R"(Ctrl-[A-Z\\]|Enter|Tab|Esc|Home|End|Backspace|Delete|Up|Down|Left|Right|F[0-9]+)");
  return std::regex_match(q, key);
}

// What the user types or the data file holds: an answer, a number, a record
// as a line of in.txt or a row of the table shows it (its position, its
// names and its numbers), or a table cut short ("...").
bool isTyped(const std::string& q) {
  static const std::regex typed(
      R"([yYnN]|-?[0-9]+| *\.\.\.|)"
      R"( *(?:[0-9]{1,2} +)?[A-Za-z][\w.'-]* +[A-Za-z][\w.'-]*(?: +-?[0-9]+){1,4})");
  return std::regex_match(q, typed);
}

// A name of the program's code or of a system's interface: an identifier,
// with its scope (std::exit) or its call (fsync()); or of a package or a
// tool (ntfs-3g, quorvel-1.0.0-windows-x86_64).
bool isNameOfTheCode(const std::string& q) {
  static const std::regex name(
      R"([A-Za-z_]\w*(?:::[A-Za-z_]\w*)*(?:\(\))?|[a-z0-9][a-z0-9+._]*(?:-[a-z0-9+._]+)+)");
  return std::regex_match(q, name);
}

// ---------------------------------------------------------------------------
// The documents

struct Document {
  const char* path;
  std::vector<Quote> (*quotes)(const std::string&);
  // The section on the commands, and the command words it lists.
  std::set<std::string> (*listedWords)(const std::string& doc);
  // The titles of its sections, which it may name.
  std::set<std::string> (*sections)(const std::string& doc);
  bool quotesCode;  // names of the code are of a kind it quotes (those who build the program read it)
  // Its other quotes, of no kind the test knows, or near the program's text
  // without being it.
  std::set<std::string> others;
};

// The titles of a document's sections: the lines that follow `marker` (in
// roff, its request; else an underline of `marker`'s character below them).
std::set<std::string> titles(const std::string& doc, const std::string& marker, bool underlined) {
  std::set<std::string> found;
  const std::vector<std::string> all = lines(doc);
  for (std::size_t k = 0; k < all.size(); ++k) {
    std::string line = all[k].substr(0, all[k].size() - 1);
    if (!underlined && line.compare(0, marker.size(), marker) == 0) {
      line = line.substr(marker.size());
      if (line.size() >= 2 && line.front() == '"' && line.back() == '"')
        line = line.substr(1, line.size() - 2);
      found.insert(line);
    }
    if (underlined && k + 1 < all.size() && !line.empty() &&
        all[k + 1] == std::string(line.size(), marker[0]) + "\n") {
      found.insert(line);
    }
  }
  return found;
}

const Document kDocuments[] = {
    {"README.md",
     markdownQuotes,
     [](const std::string& doc) { return wordsQuoted(markdownQuotes(section(doc, "## Commands", "## "))); },
     [](const std::string& doc) { return titles(doc, "## ", false); },
     true,
     {
         "main",                              // the function the program starts in, near the command man
         "[ 85%] Built target quorvel_core",  // the build's lines in a session of make run
         "[ 90%] Built target quorvel_docs",
         "[100%] Built target quorvel",
         "#include",                    // the lines that the layers' check reads
         "// NOLINT(check-name): why",  // how a false alarm is silenced
         "# shellcheck disable=SCnnnn  # why",
         "LICENSE",
         "C.UTF-8",   // a locale
         "\xC3\xA4",  // ä and 李, typed in a file name
         "\xE6\x9D\x8E",
     }},
    {"docs/quorvel.1",
     manQuotes,
     [](const std::string& doc) { return wordsQuoted(manQuotes(section(doc, ".SH COMMANDS", ".SH "))); },
     [](const std::string& doc) { return titles(doc, ".SH ", false); },
     false,
     {
         "\" load\"",         // lines that are no command
         "load now",          //
         "save  show  sort",  // what Tab lists after s
         "C.UTF-8",           // a locale
         "signal",            // signal(7)
     }},
    {"packaging/windows/README.txt",
     plainTextQuotes,
     [](const std::string& doc) {
       return plainTextCommandList(section(doc, "Commands at the prompt", "Saving"));
     },
     [](const std::string& doc) { return titles(doc, "-", true); },
     false,
     {
         "save  show  sort",  // what Tab lists at s
         "UTF-8",             // the encodings Notepad offers
         "ANSI",
         "UTF-8 with BOM",
     }},
};

// What is wrong with the quote `q` of the document `d`; empty when nothing.
// `isProgramsText` tells whether it holds the program's text.
std::string quoteProblem(const Checker& checker, const Document& d, const std::set<std::string>& sections,
                         const std::string& q, bool& isProgramsText) {
  isProgramsText = false;
  // (A blank line of a code block quotes nothing.)
  if (d.others.count(q) != 0 || q.find_first_not_of(' ') == std::string::npos) return "";
  std::string problem = checker.problem(q, &isProgramsText);
  if (!problem.empty() || isProgramsText) return problem;
  if (isFileName(q) || isCommandLine(q) || isSetting(q) || isKey(q) || isTyped(q) || sections.count(q) != 0 ||
      (d.quotesCode && isNameOfTheCode(q))) {
    return "";
  }
  return "not what the program writes, nor of a kind this test knows (a file name, a command line, a "
         "setting, a key, what is typed, a section" +
         std::string(d.quotesCode ? ", a name of the code" : "") +
         "), nor on the document's list of other quotes in tests/documents_test.cpp";
}

// Each problem of the quotes of `doc`, one a line, with the document's name
// and the quote's line; with `recognised`, the quotes found to be the
// program's text; with `onlyAt`, only of the quotes that hold the
// document's character there.
std::vector<std::string> quoteProblems(const Checker& checker, const Document& d, const std::string& doc,
                                       std::vector<Quote>* recognised = nullptr,
                                       std::size_t onlyAt = std::string::npos) {
  std::vector<std::string> found;
  const std::set<std::string> sections = d.sections(doc);
  for (const Quote& q : d.quotes(doc)) {
    // Where one character was changed, only the quotes that hold it.
    if (onlyAt != std::string::npos && std::find(q.at.begin(), q.at.end(), onlyAt) == q.at.end()) continue;
    bool isProgramsText = false;
    const std::string problem = quoteProblem(checker, d, sections, q.text, isProgramsText);
    if (!problem.empty()) {
      const auto first =
          std::find_if(q.at.begin(), q.at.end(), [](std::size_t at) { return at != std::string::npos; });
      const std::size_t at = first == q.at.end() ? 0 : *first;
      const auto line = 1 + std::count(doc.begin(), doc.begin() + static_cast<std::ptrdiff_t>(at), '\n');
      found.push_back(d.path + std::string(":") + std::to_string(line) + ": \"" + q.text + "\": " + problem);
    }
    if (isProgramsText && recognised != nullptr) recognised->push_back(q);
  }
  return found;
}

// The same, and the problems of the document's list of the commands.
std::vector<std::string> problems(const Checker& checker, const Document& d, const std::string& doc,
                                  std::vector<Quote>* recognised = nullptr,
                                  std::size_t onlyAt = std::string::npos) {
  std::vector<std::string> found = quoteProblems(checker, d, doc, recognised, onlyAt);
  const std::set<std::string> listed = d.listedWords(doc);
  for (const std::string& w : listed) {
    if (checker.words.count(w) == 0)
      found.push_back(d.path + std::string(": lists \"") + w + "\", no command");
  }
  for (const std::string& w : checker.words) {
    if (listed.count(w) == 0)
      found.push_back(d.path + std::string(": does not list the command \"") + w + "\"");
  }
  return found;
}

std::string joined(const std::vector<std::string>& all) {
  std::string s;
  for (const std::string& line : all) s += line + "\n";
  return s;
}

TEST(Documents, QuoteTheProgramExactly) {
  const Checker checker;
  for (const Document& d : kDocuments) {
    const std::string doc = sourceFile(d.path);
    ASSERT_NE("<missing>", doc) << d.path;
    std::vector<Quote> recognised;
    EXPECT_EQ("", joined(problems(checker, d, doc, &recognised)));
    // A document that quoted nothing of the program would pass unseen.
    EXPECT_GE(recognised.size(), 20u) << d.path;
  }
}

// The man page is the user's reference: it quotes every line the program
// writes, each message, prompt and question, whole.
TEST(Documents, TheManPageQuotesEveryLineTheProgramWrites) {
  const Checker checker;
  std::set<std::string> quoted;
  for (const Quote& q : manQuotes(sourceFile("docs/quorvel.1"))) checker.linesQuotedBy(q.text, quoted);
  std::string missing;
  for (const Line& l : checker.lines) {
    if (l.text == kTableFile || l.text == "in.txt") continue;  // names, not lines
    if (quoted.count(l.text) == 0) missing += "\"" + l.text + "\"\n";
  }
  EXPECT_EQ("", missing) << "lines of the program that docs/quorvel.1 does not quote whole";
}

// Each quote of the program's text, mistyped (its first letter another),
// makes its document fail.
TEST(Documents, AQuoteMistypedFails) {
  const Checker checker;
  for (const Document& d : kDocuments) {
    const std::string doc = sourceFile(d.path);
    std::vector<Quote> recognised;
    ASSERT_EQ("", joined(problems(checker, d, doc, &recognised)));
    std::set<std::size_t> tried;
    for (const Quote& q : recognised) {
      // Short parts of a line ("y/n", "on.") and the shortest words ("ls",
      // "?"): a mistyping of theirs is no nearer the program's text than
      // many a word.
      if (q.text.size() < (checker.words.count(q.text) != 0 ? 3u : 6u)) continue;
      std::size_t letter = 0;
      while (letter < q.text.size() && std::isalpha(static_cast<unsigned char>(q.text[letter])) == 0)
        ++letter;
      if (letter == q.text.size() || q.at[letter] == std::string::npos) continue;
      const std::size_t at = q.at[letter];
      if (!tried.insert(at).second) continue;
      std::string mistyped = doc;
      const char ch = mistyped[at];
      mistyped[at] = ch == 'z' ? 'a' : ch == 'Z' ? 'A' : static_cast<char>(ch + 1);
      EXPECT_NE("", joined(problems(checker, d, mistyped, nullptr, at)))
          << d.path << ": \"" << q.text << "\" mistyped at its first letter passes";
    }
  }
}

// ---------------------------------------------------------------------------
// The check itself, fed the faults it exists to find

const Document& documentNamed(const std::string& path) {
  return *std::find_if(std::begin(kDocuments), std::end(kDocuments),
                       [&](const Document& d) { return d.path == path; });
}

// Small documents of each kind, each quoting one text: one the program
// writes must pass and be found to be the program's, whole, however the
// document's markup wraps it; any other must fail, naming the document, the
// line and the whole quote.
TEST(DocumentsCheck, PassesTheProgramsTextAndFailsAnythingElse) {
  const Checker checker;
  const std::string readme = "README.md", man = "docs/quorvel.1", guide = "packaging/windows/README.txt";
  const struct {
    const char* what;
    std::string document;
    std::string text;
    std::string quote;  // the quote found in it
    bool passes;
  } cases[] = {
      {"a reason of the system's", readme,
       "A save says\n`Error: Could not write in.txt: No space left on device`.\n",
       "Error: Could not write in.txt: No space left on device", true},
      {"a reason mistyped", readme,
       "A save says\n`Error: Could not write in.txt: No space left on devise`.\n",
       "Error: Could not write in.txt: No space left on devise", false},
      {"a reason nobody gives", man,
       ".PP\nA save says\n.B Error: Could not write in.txt: the disk is on fire\n",
       "Error: Could not write in.txt: the disk is on fire", false},
      {"a reason nobody gives", guide,
       "A save says \"Error: Could not write in.txt: the disk is on fire\".\n",
       "Error: Could not write in.txt: the disk is on fire", false},
      {"a program's own reason", guide,
       "A save says \"Error: Could not write in.txt: it holds more than 42 records\".\n",
       "Error: Could not write in.txt: it holds more than 42 records", true},

      {"bold that roff wraps", man,
       ".PP\nIt says\n\\fBSorry, I couldn\\(aqt\nunderstand that.\\fR\nand waits.\n",
       "Sorry, I couldn't understand that.", true},
      {"bold that roff wraps, mistyped after the line end", man,
       ".PP\nIt says\n\\fBSorry, I couldn\\(aqt\nundrestand that.\\fR\nand waits.\n",
       "Sorry, I couldn't undrestand that.", false},
      {"bold of two requests", man, ".PP\nIt says\n.B Sorry, I couldn\\(aqt\n.B understand that.\n",
       "Sorry, I couldn't understand that.", true},
      {"bold of two requests, mistyped in the second", man,
       ".PP\nIt says\n.B Sorry, I couldn\\(aqt\n.B understand thta.\n", "Sorry, I couldn't understand thta.",
       false},
      {"a quote over a line end", guide, "It says \"Sorry, I couldn't\n  understand that.\" and waits.\n",
       "Sorry, I couldn't understand that.", true},
      {"a quote over a line end, mistyped after it", guide,
       "It says \"Sorry, I couldn't\n  understand tht.\" and waits.\n", "Sorry, I couldn't understand tht.",
       false},
      {"a code span over a line end", readme, "It says `Sorry, I couldn't\nunderstand that.` and waits.\n",
       "Sorry, I couldn't understand that.", true},
      {"a code span over a line end, mistyped after it", readme,
       "It says `Sorry, I couldn't\nunderstnd that.` and waits.\n", "Sorry, I couldn't understnd that.",
       false},

      {"a message never written", readme, "It may say `Error: Ranking lost` at the end.\n",
       "Error: Ranking lost", false},
      {"a message never written", man, ".PP\nIt may say\n.BR \"Error: Ranking lost\" .\n",
       "Error: Ranking lost", false},
      {"a message never written", guide, "It may say \"Ranking lost.\" at the end.\n", "Ranking lost.",
       false},
      {"a message never written, in a session", readme, "```\nCommand>save\nSaving...\nSaved in full.\n```\n",
       "Saved in full.", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.document + ", " + c.what);
    std::vector<Quote> recognised;
    const std::string found = joined(quoteProblems(checker, documentNamed(c.document), c.text, &recognised));
    if (c.passes) {
      EXPECT_EQ("", found);
      EXPECT_TRUE(std::any_of(recognised.begin(), recognised.end(),
                              [&](const Quote& q) { return q.text == c.quote; }))
          << "\"" << c.quote << "\" is not found to be the program's text";
    } else {
      const std::string::size_type at = c.text.find(c.quote.substr(0, c.quote.find(' ')));
      const auto line =
          1 + std::count(c.text.begin(), c.text.begin() + static_cast<std::ptrdiff_t>(at), '\n');
      EXPECT_NE(std::string::npos,
                found.find(c.document + ":" + std::to_string(line) + ": \"" + c.quote + "\": "))
          << found;
    }
  }
}

// A message the program no longer writes (one renamed, say) fails wherever
// a document still quotes it: here the program as the check knows it writes
// no "Save complete.", which each of the three documents quotes.
TEST(DocumentsCheck, AQuoteOfAMessageNoLongerWrittenFailsInEachDocument) {
  std::vector<Line> written = programLines();
  const std::string renamed = kSaved.substr(0, kSaved.size() - 1);
  written.erase(
      std::remove_if(written.begin(), written.end(), [&](const Line& l) { return l.text == renamed; }),
      written.end());
  const Checker checker(written);
  for (const Document& d : kDocuments) {
    const std::string found = joined(quoteProblems(checker, d, sourceFile(d.path)));
    EXPECT_NE(std::string::npos, found.find(": \"" + renamed + "\": not what the program writes")) << d.path;
  }
}

}  // namespace
