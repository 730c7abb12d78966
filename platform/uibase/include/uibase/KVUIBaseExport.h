#pragma once
// KVUIBase is a shared library with hidden visibility; its public classes are
// marked with this.
#define KVUIBASE_API __attribute__((visibility("default")))
