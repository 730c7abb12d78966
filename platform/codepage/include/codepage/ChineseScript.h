#pragma once
// Simplified-to-traditional Chinese, one character at a time, with the
// character table of libopencc (no phrase rules: a character always maps the
// same way, whatever its neighbours).
#include <string>
#include <string_view>

namespace kvcp {

// Each character that has a traditional form is replaced by it; every other
// character passes unchanged. When the table cannot be loaded the text is
// returned as it is.
std::wstring SimplifiedToTraditional(std::wstring_view text);

// True when the character table was found and loaded.
bool ChineseScriptTableLoaded();

}  // namespace kvcp
