/*
 * Turns a received packet into one call on the target by looking its msgtype up in a constant
 * table. Each row pairs a text with a lambda that reads the attributes through the matching reader
 * and passes the result on. The lambdas capture nothing, which lets them be stored as plain
 * function pointers and keeps the table free of state. A new message needs a row here besides its
 * text, reader and target operation, or it is dropped as unknown.
 */
#include "PeerPacketDispatcher.h"

#include <iterator>

namespace {

using T = IPeerPacketTarget;
using P = CCmdPacket;

// The order of comparison is the protocol's own: it decides nothing today,
// since the names differ, but keeps the table read as peers document it.
const CPeerPacketRow kRows[] = {
    {peermsg::kRunItem, [](const P& p, T& t) { t.OnRunItem(ReadRunItem(p)); }},
    {peermsg::kVideoMCUChange, [](const P& p, T& t) { t.OnVideoMCUChange(ReadMCUChange(p)); }},
    {peermsg::kAudioMCUChange, [](const P& p, T& t) { t.OnAudioMCUChange(ReadMCUChange(p)); }},
    {peermsg::kFileAck, [](const P& p, T& t) { t.OnFileAck(ReadFileChannelId(p)); }},
    {peermsg::kFileSdp, [](const P& p, T& t) { t.OnFileSdp(ReadChannelSdp(p)); }},
    {peermsg::kFileOk, [](const P& p, T& t) { t.OnFileOk(ReadFileChannelId(p)); }},
    {peermsg::kDataAck, [](const P& p, T& t) { t.OnDataAck(ReadFileChannelId(p)); }},
    {peermsg::kDataSdp, [](const P& p, T& t) { t.OnDataSdp(ReadChannelSdp(p)); }},
    {peermsg::kDataOk, [](const P& p, T& t) { t.OnDataOk(ReadDataChannelId(p)); }},
    {peermsg::kFileStart, [](const P& p, T& t) { t.OnFileStart(ReadFileChannelId(p)); }},
    {peermsg::kKeyInput, [](const P& p, T& t) { t.OnKeyInput(ReadKeyInputFlag(p)); }},
    {peermsg::kDesktopCall, [](const P& p, T& t) { t.OnDesktopCall(ReadDesktopCall(p)); }},
    {peermsg::kDesktopAck, [](const P&, T& t) { t.OnDesktopAck(); }},
    {peermsg::kDesktopSdp, [](const P& p, T& t) { t.OnDesktopSdp(ReadMCUAddress(p)); }},
    {peermsg::kDesktopHangup, [](const P&, T& t) { t.OnDesktopHangup(); }},
    {peermsg::kDesktopAccept, [](const P&, T& t) { t.OnDesktopAccept(); }},
    {peermsg::kShake, [](const P&, T& t) { t.OnShake(); }},
    {peermsg::kWbPutCall, [](const P& p, T& t) { t.OnWbPutCall(ReadWbChannelId(p)); }},
    {peermsg::kWbAccept, [](const P&, T& t) { t.OnWbAccept(); }},
    {peermsg::kWbHangup, [](const P&, T& t) { t.OnWbHangup(); }},
    {peermsg::kWbStart, [](const P&, T& t) { t.OnWbStart(); }},
    {peermsg::kWbAck, [](const P&, T& t) { t.OnWbAck(); }},
    {peermsg::kWbSdp, [](const P& p, T& t) { t.OnWbSdp(ReadMCUAddress(p)); }},
};

}  // namespace

// The pointer stays valid for the whole run, as the table has static storage; count is overwritten
// with its length.
const CPeerPacketRow* PeerPacketRows(std::size_t& count)
{
    count = std::size(kRows);
    return kRows;
}

bool DispatchPeerPacket(const CCmdPacket& packet, IPeerPacketTarget& target)
{
    // An absent msgtype reads as empty text, which equals no row, so such a packet ends in the
    // false below.
    const std::string msgtype = packet.GetAttrib("msgtype");
    for (const CPeerPacketRow& row : kRows) {
        if (msgtype == row.msgtype) {
            // The target runs inside this call, before the function returns. True says only that a
            // row matched: an operation the target does not override has an empty body.
            row.dispatch(packet, target);
            return true;
        }
    }
    return false;
}
