// Ordering the roster: automatically by average score, or by hand in the
// ordering sub-shell at "Command\sort>".
#ifndef QUORVEL_ORDERING_H_
#define QUORVEL_ORDERING_H_

#include "roster.h"

// The average of the scores in use; a quiet NaN for a record without scores.
// Reads the record where it is: a copy would cost two allocations.
double avgRank(const President& p);

// Orders prez by average score, lowest first, by an exchange sort over all
// positions with a strict greater-than test; a record without scores never
// moves. Clears isSaved. Prints nothing.
void autoSort();

// The ordering sub-shell's prompt, and the words that sort() knows, in the
// order of its chain of comparisons, ending in a null pointer.
extern const char kOrderingPrompt[];
extern const char* const kOrderingCommands[];

// The ordering sub-shell: reads commands at "Command\sort>" until one of
// "exit", "quit", "close" or "done"; "swap" or "switch" exchanges two
// positions typed by number. Ends the program at the end of input.
void sort();

#endif  // QUORVEL_ORDERING_H_
