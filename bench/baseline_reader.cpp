// The yardstick of the whole-program benchmark: about the least a C++ program
// can do with the data file. It reads "in.txt" from the current folder word by
// word and prints the words, one a line, with the same stream setup as quorvel.
#include <fstream>
#include <iostream>
#include <string>

int main() {
  std::ios::sync_with_stdio(false);
  std::ifstream in("in.txt");
  if (!in) return 1;
  std::string word;
  while (in >> word) std::cout << word << '\n';
  return 0;
}
