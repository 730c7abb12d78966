/*
 * Screens what reaches the local relay by UDP or as a TCP first frame: a false result means out
 * must not be used, and exactly one drop has been counted for it.
 */
#include "LocalRelayRead.h"

#include "media/MediaDrops.h"

bool ReadForLocalRelay(std::uint8_t type, const char* body, int len, McuDatagram& out)
{
    switch (ReadMcuBody(type, body, len, out)) {
    case EMcuRead::Ok:
        break;
    case EMcuRead::Empty:
        CountMediaDrop(EMediaDrop::EmptyDatagram);
        return false;
    case EMcuRead::UnknownType:
    case EMcuRead::NotMedia:
        CountMediaDrop(EMediaDrop::UnknownMediaType);
        return false;
    case EMcuRead::Short:
        CountMediaDrop(EMediaDrop::ShortDatagram);
        return false;
    case EMcuRead::UnknownCommand:
        CountMediaDrop(EMediaDrop::UnknownCommand);
        return false;
    case EMcuRead::WrongLength:
        CountMediaDrop(EMediaDrop::WrongLength);
        return false;
    }
    // Never null here: ReadMcuBody returns Ok only after finding the row for this same type and
    // command.
    if (FindMcuRow(out.type, out.command)->direction == EMcuDirection::SenderToRelay) {
        CountMediaDrop(EMediaDrop::UnknownCommand);
        return false;
    }
    // The reader infers viaRelay from the connect's length alone, hence the length counter.
    if (out.viaRelay) {
        CountMediaDrop(EMediaDrop::WrongLength);
        return false;
    }
    return true;
}

bool ReadTcpForLocalRelay(std::uint32_t accepted, std::uint32_t type, const void* data, int len,
                          McuTcpValidate& out)
{
    if (type != accepted) {
        CountMediaDrop(EMediaDrop::TcpType);
        return false;
    }
    // An Ok read comes first, so viaRelay is tested only on a filled frame.
    if (ReadMcuTcpValidate(type, data, len, out) != EMcuTcpRead::Ok || out.viaRelay) {
        CountMediaDrop(EMediaDrop::TcpLength);
        return false;
    }
    return true;
}
