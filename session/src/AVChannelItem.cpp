/*
 * Carries a call description into and out of a command packet, one attribute for each field. The
 * two functions mirror each other key for key, so a field added to one has to be added to the
 * other under the same key and width.
 */
#include "AVChannelItem.h"

void WriteAVChannelItem(CCmdPacket& packet, const tagAVChannelItem& item)
{
    packet.PutAttribUL("audiochannelid", item.audiochannelid);
    packet.PutAttribUL("videochannelid", item.videochannelid);
    packet.PutAttribUL("audiomcuip0", item.audiomcuip0);
    packet.PutAttribUL("audiomcuip1", item.audiomcuip1);
    packet.PutAttribUL("audiomcuip2", item.audiomcuip2);
    // Ports are 16-bit fields and go through the US calls; ids and addresses are 32-bit and go
    // through the UL calls.
    packet.PutAttribUS("audiomcuport", item.audiomcuport);
    packet.PutAttribUL("videomcuip0", item.videomcuip0);
    packet.PutAttribUL("videomcuip1", item.videomcuip1);
    packet.PutAttribUL("videomcuip2", item.videomcuip2);
    packet.PutAttribUS("videomcuport", item.videomcuport);
}

void ReadAVChannelItem(const CCmdPacket& packet, tagAVChannelItem& item)
{
    // Every field is assigned, so nothing of the item's earlier content survives.
    item.audiochannelid = packet.GetAttribUL("audiochannelid");
    item.videochannelid = packet.GetAttribUL("videochannelid");
    item.audiomcuip0 = packet.GetAttribUL("audiomcuip0");
    item.audiomcuip1 = packet.GetAttribUL("audiomcuip1");
    item.audiomcuip2 = packet.GetAttribUL("audiomcuip2");
    item.audiomcuport = packet.GetAttribUS("audiomcuport");
    item.videomcuip0 = packet.GetAttribUL("videomcuip0");
    item.videomcuip1 = packet.GetAttribUL("videomcuip1");
    item.videomcuip2 = packet.GetAttribUL("videomcuip2");
    item.videomcuport = packet.GetAttribUS("videomcuport");
}
