// <windows.h> as every Windows part of the program includes it: without the
// max() and min() macros (the roster names a function max) and without the
// parts of the API the program never uses.
#ifndef QUORVEL_WINDOWS_API_H_
#define QUORVEL_WINDOWS_API_H_

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#endif  // QUORVEL_WINDOWS_API_H_
