// Sets the locale's character encoding (LC_CTYPE) for one test, and puts the
// one before it back.
#ifndef QUORVEL_TESTS_CHARACTER_LOCALE_H_
#define QUORVEL_TESTS_CHARACTER_LOCALE_H_

#include <clocale>
#include <string>

class CharacterLocale {
 public:
  explicit CharacterLocale(const char* name)
      : before_(std::setlocale(LC_CTYPE, nullptr)), ok_(std::setlocale(LC_CTYPE, name) != nullptr) {}
  ~CharacterLocale() { static_cast<void>(std::setlocale(LC_CTYPE, before_.c_str())); }
  CharacterLocale(const CharacterLocale&) = delete;
  CharacterLocale& operator=(const CharacterLocale&) = delete;

  bool ok() const { return ok_; }

 private:
  std::string before_;
  bool ok_;
};

#endif  // QUORVEL_TESTS_CHARACTER_LOCALE_H_
