// Dialogues as transcripts: each line the user types beside what the program
// shows in answer. The built program runs in a scratch folder with the typed
// lines as its standard input; its whole output must be the transcript's.
#ifndef QUORVEL_TESTS_SESSION_H_
#define QUORVEL_TESTS_SESSION_H_

#include <functional>
#include <string>
#include <vector>

#include "run_program.h"

// One line typed at a prompt, and the program's answer.
struct Step {
  std::string typed;    // the line, without its line end
  std::string shown;    // what the program writes after it, up to and including its next prompt
  bool lineEnd = true;  // false: the input ends right after `typed`, with no line end
  // Done once the program has shown everything before this step, and before
  // `typed` is typed: another program's doing, in the middle of a session
  // (expectLiveTranscript only).
  std::function<void()> before = nullptr;
};

// The input ends at a prompt, with nothing typed: the program ends the line
// and exits.
inline const Step kEndOfInput = {"", "\n", false};

// A whole session: what the program shows at start, the typed lines with
// their answers, and how the program ends.
struct Transcript {
  std::string start;        // written before anything is typed
  std::vector<Step> steps;  // in order
  int status = 0;           // the exit status
};

// The standard input that types the steps.
std::string typedInput(const std::vector<Step>& steps);

// Runs the program in `dir` on the transcript's typed lines. Expects its
// whole output (as screenText gives it), its exit status, nothing on standard
// error and no time-out. The first difference is reported once, at the first
// step whose answer differs, with unprintable bytes shown as escapes, and
// ends the test there (what it would check next means nothing once the
// session went another way). Returns the run for further checks.
RunResult expectTranscript(const ScratchDir& dir, const Transcript& transcript,
                           const RunOptions& options = {});

// The same, typing each step only once the program has shown everything
// before it, and doing the step's `before` first: for sessions in which
// something happens between two lines. Standard error is part of the output.
// At the first step whose answer differs nothing more is typed, and no later
// step's `before` is done.
RunResult expectLiveTranscript(const ScratchDir& dir, const Transcript& transcript,
                               const RunOptions& options = {});

// The program's output as the tests compare it. For a Windows program
// (windowsProgram()): every line end must be CR LF, and is compared as "\n";
// the system's reason on each "Error: Could not write" line is masked.
// Otherwise the output itself.
std::string screenText(const std::string& out);

// Up to 200 bytes of `s` from `from` on, with zero bytes, control characters
// and bytes above 127 shown as escapes, for failure messages.
std::string visible(const std::string& s, std::size_t from = 0);

#endif  // QUORVEL_TESTS_SESSION_H_
