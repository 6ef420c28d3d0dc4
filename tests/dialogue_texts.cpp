// The program's fixed texts, as the tests hold the program to them (what each
// is: dialogue_texts.h). A message is changed here, and the change rebuilds
// this file alone.
#include "dialogue_texts.h"

#include <string>

namespace programText {

const char start[] = "Loading...\nData Loaded.\n";
const char notFound[] = "Loading...\nError: File Not Found\nPress Enter to continue . . . ";
const char prompt[] = "Command>";
const char sortPrompt[] = "Command\\sort>";
const char sorry[] = "Sorry, I couldn't understand that.\n";
const char help[] =
    "Commands available:\n"
    "load\tsave\toutput/show/display/ls\tautosort\texit/quit/close\tabout\t?/cmd/help/man\n";
const char sortHelp[] =
    "Commands available:\n"
    "output/show/display/ls\texit/quit/close/done\t?/help/cmd/man\tswap/switch\n";
const char about[] =
    "Quorvel v. 1.0\n"
    "Keeps a ranking of 42 presidents, by hand or by average score.\n"
    "Written by the quorvel developers; free software under the MIT licence.\n";
const char loadQuestion[] =
    "WARNING!  President ranking has not been saved!\nAre you sure you want to load (y/n)? ";
const char invalid[] = "Error: Invalid\n";
const char saving[] = "Saving...\n";
const char saveQuestion[] = "Save to default file (y/n)? ";
const char fileName[] = "Input file name: ";
const char badFileName[] = "Error: Invalid filename\n";
const char first[] = "President #1's Number: ";
const char second[] = "President #2's Number: ";
const char refused[] = "Error: Invalid!\n";
const char saved[] = "Save complete.\n";
const char tableFile[] = "President Rankings.txt";
const char beyondRosterStart[] =
    "Loading...\nWarning: in.txt holds more than 42 records; only the first 42 are read.\nData Loaded.\n";
const char changedQuestion[] =
    "WARNING!  in.txt has been changed by another program!\nAre you sure you want to overwrite it (y/n)? ";
const char beyondRosterReason[] = "it holds more than 42 records";

}  // namespace programText

std::string damagedFrom(int record) {
  return "Loading...\nWarning: in.txt is incomplete or damaged from record " + std::to_string(record) +
         " on.\nData Loaded.\n";
}

std::string damagedRecord(int record) {
  return "record " + std::to_string(record) + " is incomplete or damaged";
}

std::string namelessRecord(int record) { return "record " + std::to_string(record) + " has no name"; }

std::string couldNotWrite(const std::string& name, const std::string& reason) {
  return "Error: Could not write " + name + ": " + reason + "\n";
}
