#pragma once
// Marks what the skin library exports; it is built with hidden visibility.
#define KVSKIN_API __attribute__((visibility("default")))
