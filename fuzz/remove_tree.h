// Removing a scratch folder with everything in it, for the session fuzzers.
#ifndef QUORVEL_FUZZ_REMOVE_TREE_H_
#define QUORVEL_FUZZ_REMOVE_TREE_H_

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

// Removes `path` and everything below it; links are removed, not followed.
inline void removeTree(const std::string& path) {
  if (DIR* d = ::opendir(path.c_str())) {
    while (dirent* e = ::readdir(d)) {
      const std::string name = e->d_name;
      if (name == "." || name == "..") continue;
      const std::string child = path + "/" + name;
      struct stat st = {};
      if (::lstat(child.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        removeTree(child);
      } else {
        ::unlink(child.c_str());
      }
    }
    ::closedir(d);
  }
  ::rmdir(path.c_str());
}

#endif  // QUORVEL_FUZZ_REMOVE_TREE_H_
