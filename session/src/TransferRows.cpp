/*
 * Keeps an ordered list of unique row keys, where a key's position is its tab index, and builds
 * the row texts from plain values without touching that list.
 */
#include "TransferRows.h"

#include <algorithm>
#include <cstdio>

#include "SessionText.h"

bool CTransferRows::Add(std::uint32_t key)
{
    if (IndexOf(key) >= 0)
        return false;
    m_keys.push_back(key);
    return true;
}

int CTransferRows::Remove(std::uint32_t key)
{
    // With keys {7, 9, 12}, Remove(9) returns 1 and 12 slides to index 1, so its TabLabel changes
    // from "3" to "2".
    const int index = IndexOf(key);
    if (index >= 0)
        m_keys.erase(m_keys.begin() + index);
    return index;
}

int CTransferRows::IndexOf(std::uint32_t key) const
{
    auto it = std::find(m_keys.begin(), m_keys.end(), key);
    return it == m_keys.end() ? -1 : static_cast<int>(it - m_keys.begin());
}

std::wstring CTransferRows::TabLabel(std::size_t index)
{
    return std::to_wstring(index + 1);
}

std::wstring CTransferRows::BytesText(bool isSend, std::uint32_t done, std::uint32_t total)
{
    // A receiving row says so from the start, not only after its first
    // update.
    return std::wstring(isSend ? L"已发送" : L"已接收") + L":" + SizeToText(done) + L"/" + SizeToText(total);
}

std::wstring CTransferRows::SpeedText(double rateKbps)
{
    wchar_t text[64];
    std::swprintf(text, 64, L"传送速度:%.02f kbs", rateKbps);
    return text;
}

std::wstring CTransferRows::FirstSpeedText()
{
    wchar_t text[64];
    std::swprintf(text, 64, L"传送速度:%.0f K/S", 0.0);
    return text;
}

int CTransferRows::Percent(std::uint32_t done, std::uint32_t total)
{
    if (total == 0)
        return 0;
    // Widened before multiplying, as done * 100 would wrap in 32 bits above 42,949,672.
    // 3,000,000,000 of 4,000,000,000 gives 75.
    const std::uint64_t percent = std::uint64_t(done) * 100 / total;
    return static_cast<int>(std::min<std::uint64_t>(percent, 100));
}
