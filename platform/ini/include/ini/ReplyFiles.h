#pragma once
// The quick-reply and automatic-reply files of the application folder: a
// "Log" element holding one entry element per reply, written in UTF-16
// little-endian with a byte-order mark (the declaration names UTF-8; readers
// go by the mark). Any thread; no state.
#include <string>
#include <vector>

inline constexpr wchar_t kQuickReplyFile[] = L"tqa_quik_reply.xml";
inline constexpr wchar_t kAutoReplyFile[] = L"tqa_auto_reply.xml";

// The replies of the file in order; empty when it is missing or unparsable.
std::vector<std::wstring> ReadReplyFile(const std::wstring& path, const std::wstring& element);
// Replaces the file as a whole; false when it cannot be written.
bool WriteReplyFile(const std::wstring& path, const std::wstring& element, const std::vector<std::wstring>& replies);
// Writes the defaults when the file is missing; an existing file is kept.
bool EnsureReplyFile(const std::wstring& path, const std::wstring& element, const std::vector<std::wstring>& defaults);

std::vector<std::wstring> DefaultQuickReplies();
std::vector<std::wstring> DefaultAutoReplies();
