/*
 * Turns each "board ..." line into calls on one owned whiteboard channel and the session clients
 * joined to it, and prints one reply line for each. Command reads the second word, then does the
 * step itself or hands the rest of the line to Join or Objects. A board must be owned first; until
 * then the other commands answer with an error. The clients share one notifier, and ReleaseAll
 * takes everything down, clients before board.
 */
#include "PeerBoards.h"

#include "PeerWords.h"
#include "TestBytes.h"
#include "media/IWBSessionClient.h"
#include "media/WBChannel.h"

using namespace peerwords;

class CPeerBoard : public CWBChannel {
public:
    explicit CPeerBoard(std::uint32_t id) : CWBChannel(id) {}
    void SendWBCommand(std::uint32_t sessionId, const char* data, int len) override
    {
        // Commands for other participants go the channel's normal way; those for the owner session
        // stop here and are answered in place.
        if (sessionId != kvmedia::kWBOwnerSession) {
            CWBChannel::SendWBCommand(sessionId, data, len);
            return;
        }
        // The window asks for what it lacks; its own copy is the store's.
        if (len >= 12 && (wbrecord::GetLe32(data) == kWBObjectAdded || wbrecord::GetLe32(data) == kWBDocObjectAdded)) {
            // Only the leading little-endian command word changes; the other eight bytes of the
            // announcement go back as they came. Commands that are shorter or of another kind get
            // no answer.
            std::string ask(data, 12);
            wbrecord::PutLe32(&ask[0],
                              wbrecord::GetLe32(data) == kWBObjectAdded ? kWBRequestObject : kWBRequestDocObject);
            OnWBData(kvmedia::kWBOwnerSession, ask.data(), 12);
        }
    }
};

class CPeerBoards::CNotify : public IWBSessionClientNotify {
public:
    explicit CNotify(Printer& print) : m_print(print) {}
    void OnWBSessionConnected(std::uint32_t ip) override { m_print("board-connected " + Dotted(ip)); }

private:
    Printer& m_print;
};

// The notifier keeps a reference to the member m_print, not to the moved-from parameter, so
// m_print has to be declared before m_notify.
CPeerBoards::CPeerBoards(Printer print) : m_print(std::move(print)), m_notify(std::make_unique<CNotify>(m_print)) {}

CPeerBoards::~CPeerBoards()
{
    ReleaseAll();
}

void CPeerBoards::ReleaseAll()
{
    for (IWBSessionClient* c : m_clients)
        c->ReleaseConnections();
    m_clients.clear();
    if (m_board) {
        m_board->RemoveSession(kvmedia::kWBOwnerSession);
        m_board->ReleaseConnections();
        m_board.reset();
    }
}

bool CPeerBoards::Command(const std::string& word, std::istringstream& in)
{
    if (word != "board")
        return false;
    std::string what;
    in >> what;
    if (what == "own") {
        std::uint32_t id = 0;
        in >> id;
        // The old clients were made with the old board's id, so they go together with it before a
        // new board takes its place.
        ReleaseAll();
        m_board = std::make_unique<CPeerBoard>(id);
        m_board->Connect();
        m_board->AddSession(kvmedia::kWBOwnerSession);
        m_print("board owned " + std::to_string(m_board->GetWBChannelID()));
    } else if (!m_board) {
        m_print("error no board");
    } else if (what == "block") {
        std::string hex;
        in >> hex;
        const std::string block = FromHex(hex.c_str());
        m_board->OnWBData(kvmedia::kWBOwnerSession, block.data(), static_cast<int>(block.size()));
        m_print("board fed " + std::to_string(block.size()));
    } else if (what == "join") {
        Join(in);
    } else if (what == "objects") {
        Objects();
    } else if (what == "poll") {
        int dead = 0;
        for (IWBSessionClient* c : m_clients)
            dead += c->IsDisconnected();
        m_print("board poll " + std::to_string(dead));
    } else if (what == "release") {
        ReleaseAll();
        m_print("board released");
    } else {
        m_print("error unknown board command " + what);
    }
    return true;
}

void CPeerBoards::Join(std::istringstream& in)
{
    std::string kind;
    in >> kind;
    const std::uint32_t id = m_board->GetWBChannelID();
    IWBSessionClient* client = nullptr;
    if (kind == "udp" || kind == "tcp") {
        // Two statements, not two calls inside one argument list: C++ leaves the order of argument
        // evaluation open, and set A has to be read from the line before set B.
        const Set a = ReadSet(in);
        const Set b = ReadSet(in);
        if (kind == "udp") {
            int direct = 0;
            in >> direct;
            client = CreateWBSessionClientUDP(*m_notify, id, a.ip[0], a.ip[1], a.ip[2], a.port, b.ip[0], b.ip[1],
                                              b.ip[2], b.port, direct != 0);
        } else {
            const Proxy p = ReadProxy(in);
            client =
                CreateWBSessionClientTCP(*m_notify, id, a.ip[0], a.ip[1], a.ip[2], a.port, b.ip[0], b.ip[1], b.ip[2],
                                         b.port, p.type, p.host.c_str(), p.port, p.user.c_str(), p.password.c_str());
        }
    } else if (kind == "p2p" || kind == "p2ptcp") {
        std::uint32_t peer = 0;
        in >> peer;
        client = kind == "p2p" ? CreateWBSessionClientP2P(*m_notify, id, peer)
                               : CreateWBSessionClientP2PTCP(*m_notify, id, peer);
    }
    // An unknown kind also ends here, since it leaves the pointer null.
    if (!client) {
        m_print("error no board client");
        return;
    }
    m_clients.push_back(client);
    m_print("board client made");
}

void CPeerBoards::Objects()
{
    std::uint64_t digest = 14695981039346656037ull;
    auto mix = [&](const std::string& bytes) {
        for (char c : bytes) {
            // Without the cast a signed char of 0x80 or above would be sign-extended and flip the
            // upper bits of the digest too.
            digest ^= static_cast<unsigned char>(c);
            digest *= 1099511628211ull;
        }
    };
    const std::vector<std::uint32_t> ids = m_board->GetAllObjID();
    for (std::uint32_t id : ids) {
        kvmedia::WB_COMMAND c;
        // An id whose command can't be fetched adds nothing to the digest, though it still counts
        // in the printed number of ids.
        if (!m_board->GetWBCommand(id, c))
            continue;
        // The colon keeps the id's digits apart from the payload: id 1 with "23" mixes "1:23", id
        // 12 with "3" mixes "12:3".
        mix(std::to_string(id) + ":");
        mix(c.payload);
    }
    // Sixteen hex digits and the terminator. With no ids the digest is its untouched start,
    // cbf29ce484222325.
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(digest));
    m_print("board objects " + std::to_string(ids.size()) + " " + hex + " " + (m_board->IsLocked() ? "1" : "0"));
}
