#pragma once
// Texts the session windows show: sizes of files, the date and time of a
// file name, numbers, extensions. No state; any thread.
#include <cstdint>
#include <ctime>
#include <string>

// Two decimals and "KB", or "MB" from 1024 KB on: 0 bytes "0.00KB", 10 bytes
// "0.01KB", 1536 bytes "1.50KB", 1048576 bytes "1.00MB".
std::wstring SizeToText(double bytes);
// "%d年%d月%d日%d时%d分%d秒" (year, month 1-12, day, hour, minute, second,
// no leading zeros) of the local time now, or of the time given.
std::wstring GetDateTimeText();
std::wstring FormatDateTimeText(const std::tm& localTime);
// "%u".
std::string UIntToText(std::uint32_t value);
// From the last "." to the end, the "." included; the whole path when it has
// no ".".
std::wstring GetFileExtension(const std::wstring& path);
