// The command words of each prompt have one home: the list that the prompt's
// chain of comparisons reads (commandWords gives it). Each word of it is
// carried out; Tab completes exactly its words; the help line, the program's
// fixed text, names them all (at "Command>" all but sort, which it has never
// named); and the session fuzzer's dictionary and its seed session
// every_word hold every one of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "dialogue_texts.h"
#include "line_editor.h"
#include "run_program.h"
#include "scratch_dir.h"
#include "session.h"
#include "shell.h"

namespace {

std::set<std::string> listOf(const std::string& prompt) {
  std::set<std::string> words;
  const char* const* list = commandWords(prompt);
  for (const char* const* w = list; w != nullptr && *w != nullptr; ++w) words.insert(*w);
  return words;
}

// The words a help text's second line names, between its tabs and slashes.
std::set<std::string> namedBy(const std::string& help) {
  const std::string line = lines(help).at(1);
  std::set<std::string> words;
  std::string word;
  for (const char ch : line) {
    if (ch == '\t' || ch == '/' || ch == '\n') {
      if (!word.empty()) words.insert(word);
      word.clear();
    } else {
      word += ch;
    }
  }
  return words;
}

// What each prompt's help line names, and what the prompt knows beyond it.
struct Prompt {
  const std::string& prompt;
  const std::string& help;
  std::set<std::string> unnamed;  // known, though the help line leaves it out
};
const Prompt kPrompts[] = {{kPrompt, kHelp, {"sort"}}, {kSortPrompt, kSortHelp, {}}};

std::set<std::string> knownAt(const Prompt& p) {
  std::set<std::string> words = namedBy(p.help);
  words.insert(p.unnamed.begin(), p.unnamed.end());
  return words;
}

TEST(CommandWords, TheHelpLinesNameThemAllButSort) {
  for (const Prompt& p : kPrompts) {
    SCOPED_TRACE(p.prompt);
    EXPECT_EQ(knownAt(p), listOf(p.prompt));
    for (const std::string& w : p.unnamed) EXPECT_EQ(0u, namedBy(p.help).count(w)) << w;
  }
  EXPECT_EQ(nullptr, commandWords(kFileName));
  EXPECT_EQ(nullptr, commandWords(kFirst));
}

// Every word of a prompt's list is carried out there: none of them is
// answered as a line that is no command.
TEST(CommandWords, EachIsCarriedOut) {
  for (const Prompt& p : kPrompts) {
    const std::string before = p.prompt == kPrompt ? "" : "sort\n";
    const std::string shown = kStart + kPrompt + (p.prompt == kPrompt ? "" : kSortPrompt);
    for (const std::string& word : listOf(p.prompt)) {
      ScratchDir dir;
      dir.write("in.txt", sampleData());
      // What each asks is answered (n to the load question, 1 to a number).
      const RunResult r = runProgram(dir, before + word + "\nn\n1\n1\nexit\nexit\n");
      const std::string out = screenText(r.out);
      ASSERT_EQ(shown, out.substr(0, shown.size())) << word;
      EXPECT_NE(kSorry, out.substr(shown.size(), kSorry.size())) << p.prompt << word;
    }
    // And a line that is no word of the list is none.
    ScratchDir dir;
    dir.write("in.txt", sampleData());
    const RunResult r = runProgram(dir, before + "list\nexit\nexit\n");
    EXPECT_EQ(kSorry, screenText(r.out).substr(shown.size(), kSorry.size())) << p.prompt;
  }
}

// The session fuzzer's dictionary holds each word, and so does its seed
// session every_word, as a line typed.
TEST(CommandWords, TheSessionFuzzerHasThem) {
  const std::string dict = sourceFile("fuzz/session.dict");
  const std::vector<std::string> seed = lines(sourceFile("fuzz/corpus/session/every_word"));
  for (const Prompt& p : kPrompts) {
    for (const std::string& word : listOf(p.prompt)) {
      EXPECT_NE(std::string::npos, dict.find("\n\"" + word + "\"\n"))
          << word << " is not in fuzz/session.dict";
      EXPECT_NE(seed.end(), std::find(seed.begin(), seed.end(), word + "\n"))
          << word << " is no line of fuzz/corpus/session/every_word";
    }
  }
}

// Tab completes the words of the prompt on the screen, and nothing else.
TEST(Completion, OffersExactlyTheCommandsOfEachPrompt) {
  for (const Prompt& p : kPrompts) {
    SCOPED_TRACE(p.prompt);
    const std::set<std::string> commands = knownAt(p);
    const char* const* words = commandWords(p.prompt);
    ASSERT_NE(nullptr, words);
    // Every prefix completes only to commands of this prompt: what else it
    // offers is reported once.
    std::set<std::string> strays;
    for (const std::string& word : commands) {
      for (std::size_t n = 0; n <= word.size(); ++n) {
        const Completion c = complete(words, word.substr(0, n));
        for (const std::string& match : c.matches) {
          if (commands.count(match) == 0) strays.insert(match);
        }
      }
      EXPECT_EQ(word, complete(words, word).line);
    }
    EXPECT_EQ(std::set<std::string>{}, strays) << "offered by Tab, and no command";
    // Tab on an empty line lists every command of the prompt.
    const std::vector<std::string> all = complete(words, "").matches;
    EXPECT_EQ(commands, std::set<std::string>(all.begin(), all.end()));
    // One letter short of a command that no other begins with: the letter is
    // added (sav becomes save).
    int oneShort = 0;
    for (const std::string& command : commands) {
      const std::string prefix = command.substr(0, command.size() - 1);
      if (complete(words, prefix).matches.size() != 1) continue;
      EXPECT_EQ(command, complete(words, prefix).line) << prefix;
      ++oneShort;
    }
    EXPECT_GT(oneShort, 0);
  }
  EXPECT_EQ("save", complete(commandWords(kPrompt), "sav").line);
}

}  // namespace
