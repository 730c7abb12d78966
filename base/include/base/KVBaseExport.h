#pragma once
// Marks what the base library exports; it is built with hidden visibility,
// so everything not marked stays private to it.
#define KVBASE_API __attribute__((visibility("default")))
