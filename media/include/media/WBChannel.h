#pragma once
// A shared whiteboard: its object store, its channel and the base of its
// participants.
//
// The store (kvmedia::CWBDataTransCenter) keeps a copy of every announced
// drawing and document object, so that a participant who joins late fetches
// the board the others hold, and relays every other command block to every
// participant but its sender. Besides contents it applies the edits a late
// joiner must see to the stored shape records: rectangles, moves, colours,
// fonts, pen widths and texts; a page clear removes the shapes stored for
// its page (document pages stay); the last background block is kept and sent
// to a joiner after the lock state. An edit is made only where its field
// lies whole inside the stored record, and a list counts whole 4-byte units
// only. Pages without shapes and the current page are not kept; a loaded
// board stays one object, its own shapes unedited.
//
// The store is bounded: at its caps of objects and stored bytes new content
// is neither stored nor announced (relaying goes on), and an id list asks
// for no more objects than it can still take.
//
// The channel (CWBChannel) is the store of one board id, registered with the
// local relay so that remote clients open sessions on it and local session
// clients join it. An owner that shows the board takes part itself as
// participant 1 (no session object ever has that id): AddSession (1) after
// Connect, its own SendWBCommand for blocks to 1, every local block through
// OnWBData (1, ...), RemoveSession (1) before ReleaseConnections.
//
// Locks: the store's object lock may be held while its session lock is
// taken, never the reverse; either may be held while the channel's table
// lock is taken, never the reverse. Delivery to a session only queues the
// block (or hands it to a connection), so no network I/O runs under them.
//
// Threads: blocks enter OnWBData from the media socket's receive thread,
// TCP connection threads and the owner's thread at once.
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/CritSec.h"
#include "interfaces/KVExport.h"
#include "interfaces/WBBlock.h"
#include "media/MediaIds.h"

class CWBSession;

namespace kvmedia {

// One stored object: the announcing block's head and its payload.
struct WB_COMMAND {
    WB_COMMAND_HEAD head;
    std::string payload;
};

// What one board's store holds at most, a safety cap against a member that
// floods it (SetLimits changes it). A printed page is an uncompressed
// picture of about 2.8 MB at 100 dpi, so the byte cap takes a document of
// 50 pages (about 140 MB) several times over.
struct CWBStoreLimits {
    std::size_t maxObjects = 100000;
    std::uint64_t maxBytes = 512ull << 20;
};

// The owner's own participant id.
inline constexpr std::uint32_t kWBOwnerSession = 1;

class KVLIBMC_API CWBDataTransCenter {
public:
    CWBDataTransCenter();
    // Copies the stored objects, the lock state, the background and the
    // caps; the copy has no participants.
    CWBDataTransCenter(const CWBDataTransCenter& other);
    CWBDataTransCenter& operator=(const CWBDataTransCenter& other);
    virtual ~CWBDataTransCenter();

    // Every block from any participant.
    virtual void OnWBData(std::uint32_t sessionId, const char* data, int len);
    // Delivers one block to one participant.
    virtual void SendWBCommand(std::uint32_t sessionId, const char* data, int len) = 0;

    // Appends the id unless listed; the newcomer gets the stored ids (18),
    // the lock state when locked (19) and the last background.
    void AddSession(std::uint32_t sessionId);
    void RemoveSession(std::uint32_t sessionId);
    bool GetSessionID(std::uint32_t sessionId);
    // To every participant but except, in joining order.
    void SendGroupWBCommand(std::uint32_t except, const char* data, int len);
    void SendWBCommand(std::uint32_t sessionId, std::uint32_t command, const WB_COMMAND_HEAD& head, const char* payload,
                       std::size_t len);
    // In ascending order.
    std::vector<std::uint32_t> GetAllObjID();
    void SendAllObjID(std::uint32_t sessionId);
    void SendLock(std::uint32_t sessionId);
    bool GetWBCommandExist(std::uint32_t objectId);
    bool GetWBCommand(std::uint32_t objectId, WB_COMMAND& out);
    void ClearAllObject();

    bool IsLocked() const { return m_bLocked.load(); }
    void SetLimits(const CWBStoreLimits& limits);
    std::size_t GetObjectCount();
    // Payload bytes of the stored objects and the background.
    std::uint64_t GetStoredBytes();

protected:
    struct CBlock {
        std::uint32_t sender;
        std::uint32_t command;
        WB_COMMAND_HEAD head;
        const char* payload;
        std::size_t n;
        const char* data;
        int len;
    };
    void OnAddObj(const CBlock& b, std::uint32_t request);
    void OnObjRequest(const CBlock& b, std::uint32_t answer);
    void OnObjResponse(const CBlock& b, std::uint32_t announce);
    void OnDeleteObject(const CBlock& b);
    void OnDeleteAll(const CBlock& b);
    void OnMoveObj(const CBlock& b);
    void OnEditObj(const CBlock& b);
    void OnScroll(const CBlock& b);
    void OnPageChanged(const CBlock& b);
    void OnLoadFile(const CBlock& b);
    void OnBackground(const CBlock& b);
    void OnTransObjAll(const CBlock& b);
    void OnLocked(const CBlock& b);
    void OnAddDocObj(const CBlock& b) { OnAddObj(b, kWBRequestDocObject); }
    void OnDocObjRequest(const CBlock& b) { OnObjRequest(b, kWBDocObject); }
    void OnDocObjResponse(const CBlock& b) { OnObjResponse(b, kWBDocObjectAdded); }

private:
    // Under m_csObjects.
    bool Store(std::uint32_t id, const WB_COMMAND_HEAD& head, const char* payload, std::size_t n);
    void Remove(std::map<std::uint32_t, WB_COMMAND>::iterator it);
    void Full(const char* which);
    void CopyFrom(const CWBDataTransCenter& other);

    CCritSec m_csObjects;
    std::map<std::uint32_t, WB_COMMAND> m_objects;  // under m_csObjects, as the three below
    std::uint64_t m_bytes = 0;                      // stored payloads and background
    std::string m_background;                       // the last 16 or 17 block
    CWBStoreLimits m_limits;
    bool m_bFullLogged = false;
    std::atomic<bool> m_bLocked{false};
    CCritSec m_csSessions;
    std::vector<std::uint32_t> m_sessions;  // in joining order, under m_csSessions
};

}  // namespace kvmedia

class KVLIBMC_API CWBChannel : public kvmedia::CWBDataTransCenter {
public:
    // 0 draws an id.
    explicit CWBChannel(std::uint32_t channelId = 0);
    // A copy is a board of the same id and content with no participants,
    // not registered. A channel still registered unregisters when deleted.
    CWBChannel(const CWBChannel& other);
    CWBChannel& operator=(const CWBChannel& other);
    ~CWBChannel() override;

    void SendWBCommand(std::uint32_t sessionId, const char* data, int len) override;
    using kvmedia::CWBDataTransCenter::SendWBCommand;
    // Registers with the local relay's whiteboard part.
    virtual bool Connect();
    // Unregisters; the relay releases the sessions it accepted on this board.
    virtual void ReleaseConnections();
    virtual int GetSessionCount();
    virtual bool IsDirty();
    // Has had sessions and has lost them all.
    virtual bool IsEmpty();
    virtual void OnDataFromSession(std::uint32_t sessionId, const char* data, int len);
    virtual void AddSession(CWBSession* session);
    virtual void RemoveSession(CWBSession* session);
    using kvmedia::CWBDataTransCenter::AddSession;
    using kvmedia::CWBDataTransCenter::RemoveSession;

    std::uint32_t GetWBChannelID() const { return m_channelId; }

private:
    std::unique_ptr<CMediaId> m_drawn;
    std::uint32_t m_channelId;
    std::atomic<bool> m_bRegistered{false};
    CCritSec m_csTable;
    std::map<std::uint32_t, CWBSession*> m_table;  // under m_csTable
    std::atomic<bool> m_bDirty{false};
};

// A participant of a channel: a server session the relay accepted, or a
// session client opened towards a remote board. Its id is its own identity.
class KVLIBMC_API CWBSession {
public:
    explicit CWBSession(CWBChannel& channel);
    virtual ~CWBSession();
    CWBSession(const CWBSession&) = delete;
    CWBSession& operator=(const CWBSession&) = delete;

    // Joins the channel (once).
    virtual bool Connect();
    // Leaves the channel (once).
    virtual void ReleaseConnections();
    virtual std::uint32_t GetWBChannelID();
    virtual std::uint32_t GetWBSessionID();
    // A block from the far end enters the channel as this session's.
    virtual void SendDataToChannel(const char* data, int len);
    // Send this block to the far end; only queues or hands it on.
    virtual void OnReceivedDataFromChannel(const char* data, int len) = 0;
    virtual bool IsDisconnected() = 0;

    CWBChannel& Channel() { return m_channel; }

protected:
    CWBChannel& m_channel;

private:
    CMediaId m_id{EMediaIdKind::WBSession};
    std::atomic<bool> m_bJoined{false};
};
