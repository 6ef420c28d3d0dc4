// The save command: the dialogue that asks for the table file's name, and
// the two files it writes from the roster: the ranking table, and "in.txt".
#ifndef QUORVEL_SAVE_H_
#define QUORVEL_SAVE_H_

// Asks for the table file's name, writes the ranking table to it and the
// roster to "in.txt", reports each file that could not be written and why,
// and sets isSaved when "in.txt" was written. "Save complete." only when
// both were. "in.txt" is not written while the last load could not read it
// in full (unreadDataFile). When another program has changed "in.txt" since the program
// last read or wrote it, asks first whether to overwrite it, and on "n"
// writes nothing. Ends the program when the input ends before an answer or
// a name is given.
void save();

#endif  // QUORVEL_SAVE_H_
