#pragma once
// The header line above every entry of the chat list: a lead-in and the
// time stamp of the entry in local time.
#include <cstdint>
#include <ctime>
#include <string>

// " (%H:%M:%S) :" of the time in local time; empty when it cannot be
// converted.
std::wstring ChatTimeStamp(std::time_t when);

std::wstring NoticeHeader(const std::wstring& caption, std::time_t now);
// "%s对您说": to everyone and to this member alone alike.
std::wstring ReceivedHeader(const std::wstring& name, std::uint32_t time);
// "您对%s说"
std::wstring SentHeader(const std::wstring& name, std::time_t now);
