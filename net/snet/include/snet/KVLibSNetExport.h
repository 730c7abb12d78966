#pragma once
// Marks what the select-loop socket library exports; it is built with hidden
// visibility, so its private classes never interpose on another library's.
#define KVSNET_API __attribute__((visibility("default")))

// A socket handle is the POSIX descriptor. Other socket layers of the suite
// may define the same two names; the guard keeps one definition.
#ifndef INVALID_SOCKET
typedef int SOCKET;
#define INVALID_SOCKET (-1)
#endif
