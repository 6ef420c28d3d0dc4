#include "session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <string>
#include <thread>
#include <vector>

#include "run_program.h"
#include "scratch_dir.h"

std::string visible(const std::string& s, std::size_t from) {
  static const char hex[] = "0123456789abcdef";
  std::string v;
  for (const unsigned char c : s.substr(std::min(from, s.size()), 200)) {
    if (c == '\n') {
      v += "\\n";
    } else if (c == '\t') {
      v += "\\t";
    } else if (c < 32 || c >= 127) {
      v += std::string("\\x") + hex[c >> 4] + hex[c & 15];
    } else {
      v += static_cast<char>(c);
    }
  }
  return v;
}

namespace {

// The reason of each "Error: Could not write NAME: REASON" line, replaced.
std::string maskReasons(std::string s) {
  static const std::string kLine = "Error: Could not write ";
  for (std::size_t at = s.find(kLine); at != std::string::npos; at = s.find(kLine, at + 1)) {
    const std::size_t reason = s.find(": ", at + kLine.size());
    const std::size_t end = s.find('\n', at);
    if (reason == std::string::npos || end == std::string::npos || reason > end) continue;
    s.replace(reason + 2, end - reason - 2, "<the system's reason>");
  }
  return s;
}

// Where the program's whole output (as screenText gives it) first differs
// from the transcript's, and how; empty where it does not.
std::string outputDifference(const Transcript& transcript, const std::string& out) {
  std::size_t size = transcript.start.size();
  for (const Step& step : transcript.steps) size += step.shown.size();
  std::string want;
  want.reserve(size);
  want += transcript.start;
  std::vector<std::size_t> stepEnds;  // where each step's answer ends in `want`
  for (const Step& step : transcript.steps) {
    want += step.shown;
    stepEnds.push_back(want.size());
  }
  if (windowsProgram())
    want = maskReasons(want);  // the step ends no longer match; they only place a difference
  if (out == want) return "";

  std::size_t differ = 0;
  while (differ < out.size() && differ < want.size() && out[differ] == want[differ]) ++differ;
  const auto step = std::upper_bound(stepEnds.begin(), stepEnds.end(), differ);
  std::string where = "at start, before anything was typed";
  if (differ >= transcript.start.size() && step != stepEnds.end()) {
    const std::size_t k = static_cast<std::size_t>(step - stepEnds.begin());
    where = "after step " + std::to_string(k + 1) + ", typing \"" + visible(transcript.steps[k].typed) + "\"";
  } else if (differ >= transcript.start.size()) {
    where = "after the last step";
  }
  return "the output differs " + where + " (byte " + std::to_string(differ) + "; got " +
         std::to_string(out.size()) + " bytes, want " + std::to_string(want.size()) +
         ")\n  got:  " + visible(out, differ) + "\n  want: " + visible(want, differ);
}

// Reports a transcript that failed, once, and ends the test there: nothing
// it would check afterwards (the files, the next case) means anything once
// the session has gone another way.
[[noreturn]] void failTranscript(const std::string& what) {
  ADD_FAILURE() << what;
  throw testing::AssertionException(
      testing::TestPartResult(testing::TestPartResult::kFatalFailure, __FILE__, __LINE__, "transcript"));
}

// Adds what the step types to `input`: its text, and Enter unless it ends
// without one.
void appendTyped(std::string& input, const Step& step) {
  input += step.typed;
  if (step.lineEnd) input += '\n';
}

// The checks of a program that has run its transcript: it ended, with the
// transcript's status and output. The first that fails is the one reported.
void expectEnd(const Transcript& transcript, const RunResult& r) {
  const bool statusDiffers = r.timedOut || r.status != transcript.status;
  const std::string status = "exit status " + std::to_string(r.status) +
                             (r.timedOut ? " (killed: it did not end)" : "") + ", want " +
                             std::to_string(transcript.status);
  const std::string difference = outputDifference(transcript, r.out);
  if (!difference.empty()) failTranscript(difference + (statusDiffers ? "\n  " + status : ""));
  if (statusDiffers) failTranscript(status);
}

}  // namespace

std::string screenText(const std::string& out) {
  if (!windowsProgram()) return out;
  std::string text;
  text.reserve(out.size());
  for (std::size_t k = 0; k < out.size(); ++k) {
    if (out[k] == '\r' && k + 1 < out.size() && out[k + 1] == '\n') continue;
    if (out[k] == '\n' && (k == 0 || out[k - 1] != '\r'))
      ADD_FAILURE() << "a line end without CR: " << visible(out, k);
    text += out[k];
  }
  // Windows says why a write failed in its own words, which differ between
  // its versions and wine: everything else of the line is compared.
  return maskReasons(text);
}

std::string typedInput(const std::vector<Step>& steps) {
  // Built in place: a typed line may be 50 MB long.
  std::size_t size = 0;
  for (const Step& step : steps) size += step.typed.size() + 1;
  std::string input;
  input.reserve(size);
  for (const Step& step : steps) appendTyped(input, step);
  return input;
}

RunResult expectTranscript(const ScratchDir& dir, const Transcript& transcript, const RunOptions& options) {
  for (const Step& step : transcript.steps) {
    EXPECT_FALSE(step.before) << "a step that does something first needs expectLiveTranscript";
  }
  RunResult r = runProgram(dir, typedInput(transcript.steps), options);
  r.out = screenText(r.out);
  expectEnd(transcript, r);
  if (!r.err.empty()) failTranscript("standard error: " + visible(r.err));
  return r;
}

RunResult expectLiveTranscript(const ScratchDir& dir, const Transcript& transcript,
                               const RunOptions& options) {
  RunningProgram program(dir, options);
  // Until the program has shown as much as `want`, or something else, or
  // has ended; whether it showed `want` and no more.
  auto waitFor = [&program](std::string want) {
    if (windowsProgram()) want = maskReasons(want);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (;;) {
      const std::string shown = screenText(program.output());
      if (shown.size() >= want.size() || want.compare(0, shown.size(), shown) != 0) return shown == want;
      if (!program.running() || std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  };
  // At the first step whose answer differs, nothing more is typed and no
  // later step's `before` is done: the output is then reported as it stands.
  std::string want = transcript.start;
  bool asWanted = waitFor(want);
  for (const Step& step : transcript.steps) {
    if (!asWanted) break;
    if (step.before) step.before();
    std::string typed;
    appendTyped(typed, step);
    program.type(typed);
    if (!step.lineEnd) program.endInput();
    want += step.shown;
    asWanted = waitFor(want);
  }
  program.endInput();
  RunResult r;
  r.status = program.wait();
  r.timedOut = r.status == -1;
  r.out = screenText(program.output());
  expectEnd(transcript, r);
  return r;
}
