// The transfer rows without windows: the texts a row shows for what it has
// done, and the tab labels as rows come and go.
#include <gtest/gtest.h>

#include "TransferRows.h"
#include "base/TextConv.h"

namespace {

TEST(TransferRows, TextsOfARowForWhatIsDone)
{
    struct Row {
        bool isSend;
        std::uint32_t done, total;
        double rate;
        const char* bytes;
        const char* speed;
        int percent;
    } rows[] = {
        {true, 0, 0, 0, "已发送:0.00KB/0.00KB", "传送速度:0.00 kbs", 0},
        // A receiving row says so before its first byte.
        {false, 0, 4096, 0, "已接收:0.00KB/4.00KB", "传送速度:0.00 kbs", 0},
        {false, 2048, 4096, 12.345, "已接收:2.00KB/4.00KB", "传送速度:12.35 kbs", 50},
        {true, 1048575, 1048576, 800, "已发送:1024.00KB/1.00MB", "传送速度:800.00 kbs", 99},
        {true, 1048576, 1048576, 1, "已发送:1.00MB/1.00MB", "传送速度:1.00 kbs", 100},
        // Near the wire's largest size the percentage does not overflow.
        {false, 0xFFFFFFFEu, 0xFFFFFFFFu, 0, "已接收:4096.00MB/4096.00MB", "传送速度:0.00 kbs", 99},
        // More done than announced is shown as done, not beyond.
        {true, 5000, 4096, 0, "已发送:4.88KB/4.00KB", "传送速度:0.00 kbs", 100},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.bytes);
        EXPECT_EQ(WCS2UTF8(CTransferRows::BytesText(r.isSend, r.done, r.total)), r.bytes);
        EXPECT_EQ(WCS2UTF8(CTransferRows::SpeedText(r.rate)), r.speed);
        EXPECT_EQ(CTransferRows::Percent(r.done, r.total), r.percent);
    }
    EXPECT_EQ(WCS2UTF8(CTransferRows::FirstSpeedText()), "传送速度:0 K/S");
}

TEST(TransferRows, TabsAreNumberedOneToNAfterEveryChange)
{
    CTransferRows rows;
    EXPECT_TRUE(rows.Add(7));
    EXPECT_TRUE(rows.Add(9));
    EXPECT_FALSE(rows.Add(7)) << "a second row of a key changes nothing";
    EXPECT_EQ(rows.Count(), 2u);
    EXPECT_EQ(rows.Remove(7), 0);
    EXPECT_EQ(rows.Remove(7), -1);
    EXPECT_TRUE(rows.Add(11));
    std::vector<std::wstring> labels;
    for (std::size_t i = 0; i < rows.Count(); ++i)
        labels.push_back(CTransferRows::TabLabel(i) + L"=" + std::to_wstring(rows.KeyAt(i)));
    EXPECT_EQ(labels, (std::vector<std::wstring>{L"1=9", L"2=11"}));
}

}  // namespace
