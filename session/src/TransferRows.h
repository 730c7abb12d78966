#pragma once
// The transfer rows without windows: which rows exist in which tab order,
// the tab labels, and the texts of a row. A row is keyed by the channel id
// of a file session or the identity of an offline upload.
//
// Tabs are numbered 1..n in their order; after a removal the rest are
// numbered again, so no two tabs share a label.
//
// No lock: the user-interface thread only.
#include <cstdint>
#include <string>
#include <vector>

class CTransferRows {
public:
    // False when a row with that key exists (nothing changes then).
    bool Add(std::uint32_t key);
    // The tab index the row had, -1 when there was none.
    int Remove(std::uint32_t key);
    int IndexOf(std::uint32_t key) const;
    std::size_t Count() const { return m_keys.size(); }
    bool Empty() const { return m_keys.empty(); }
    std::uint32_t KeyAt(std::size_t index) const { return m_keys[index]; }
    // "1", "2", ...
    static std::wstring TabLabel(std::size_t index);

    // "已发送:%s/%s" for a sending row, "已接收:%s/%s" for a receiving one,
    // with the size texts of the bytes done and of the total.
    static std::wstring BytesText(bool isSend, std::uint32_t done, std::uint32_t total);
    // "传送速度:%.02f kbs"; the first one, before any update, "传送速度:%.0f K/S"
    // with 0.
    static std::wstring SpeedText(double rateKbps);
    static std::wstring FirstSpeedText();
    // done / total in whole percent; 0 for a total of 0, at most 100.
    static int Percent(std::uint32_t done, std::uint32_t total);

private:
    std::vector<std::uint32_t> m_keys;
};
