#pragma once
// What the media transport refused from outside: every datagram, first frame
// and session packet that fails a reading rule is dropped without a state
// change and counted under its cause. Each cause is logged at most once a
// minute, so a flood costs no more than a counter increment.
//
// Threads: any thread.
#include <cstdint>

#include "interfaces/KVExport.h"

enum class EMediaDrop : std::uint8_t {
    EmptyDatagram,
    UnknownMediaType,      // first byte above 7
    ShortDatagram,         // fewer than 3 bytes
    UnknownCommand,        // no row of the medium, or a command a local relay does not read
    WrongLength,           // not a row's exact or minimum length
    UnknownId,             // names no channel, sink, receiver, session or sender here
    ProbeLength,           // a probe or probe answer of other than 5 bytes
    NatAnswerLength,       // a NAT answer shorter than 7 bytes
    NoPeerToPeer,          // a probe or NAT answer while no peer-to-peer manager is installed
    TcpType,               // a TCP first frame of a type the local relay does not accept
    TcpLength,             // a TCP first frame with data of the wrong length
    TcpUnknownChannel,     // a TCP first frame naming no channel held here
    SessionShort,          // a session packet shorter than its 12-byte header
    SessionVersion,        // a session packet of a version other than 0
    SessionCommand,        // a session packet that is neither data nor acknowledgement
    SessionTooFarAhead,    // a data packet more than 256 numbers ahead of the last delivered one
    SessionOversizeFrame,  // a frame beyond its session's limit, discarded whole
    SessionBrokenFrame,    // a partial frame cut by a new begin, or chunks with no begin
    WrongSource,           // a datagram for a known endpoint from an address or port it does not talk to
    FrameOverCap,          // a frame longer than its medium carries, or one-byte frames where packets go
    TcpAnswer,             // a TCP answer of the wrong length or channel id
    QueueOverflow,         // a video frame dropped by a full queue or while waiting for a key frame
    PeerCommand,           // a peer-to-peer command of an unknown type, or from user 0 or the own id
    ProbeStranger,         // a probe or probe answer from a user without a record, or from elsewhere
    NatSource,             // a NAT answer from other than the NAT discovery server
    NotAPeer,              // a connect or TCP first frame to the local relay from no recorded peer
    ConsumerCut,           // a desktop, file or whiteboard consumer cut because its queue reached its bound
    WBShortBlock,          // a whiteboard block shorter than its 12-byte head, or an empty lock block
    WBBadField,            // a whiteboard edit whose list or field does not lie whole inside its payload
    WBStoreFull,           // whiteboard content not stored or announced: the board's caps are reached
    Count,
};

// How many drops of this cause the process has seen.
KVLIBMC_API std::uint64_t GetMediaDropCount(EMediaDrop cause);
// Short name of the cause, for logs and test output.
KVLIBMC_API const char* MediaDropName(EMediaDrop cause);

// Counts one drop and logs it when this cause was not logged in the last
// minute (the suite's clock).
void CountMediaDrop(EMediaDrop cause);
