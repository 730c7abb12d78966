// The command server's intake of outside bytes: the handshake and frame
// reader, then every frame through the command handler, first as a
// connection that is not signed in and then as a signed-in user.
#include <cstddef>
#include <cstdint>
#include <string>

#include "CommandHandler.h"
#include "DemoSeed.h"
#include "FrameReader.h"
#include "SeedLoader.h"

namespace {

class CNullSender : public ISessionSender {
public:
    void SendPacket(SessionId, const CCmdPacket& packet) override
    {
        char* bytes = nullptr;
        packet.GetData(&bytes);
        delete[] bytes;
    }
    void CloseSession(SessionId) override {}
};

CCmdPacket Login()
{
    CCmdPacket p("VUD_IM", "LOGIN", 0, 0);
    p.PutAttrib("username", "alice");
    p.PutAttrib("userpass", "alice-demo");
    p.PutAttrib("domain", "demo");
    return p;
}

// The demo organisation is loaded once per process; each input runs inside a
// transaction that is rolled back, so that every input meets the same data.
CStandinStore* SeededStore()
{
    static CStandinStore* store = [] {
        auto* s = new CStandinStore;
        std::string error;
        if (!s->Open(":memory:", error) || !CSeedLoader(*s, 1, "GBK").LoadText(DemoSeedText(), error)) {
            delete s;
            return static_cast<CStandinStore*>(nullptr);
        }
        return s;
    }();
    return store;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CStandinStore* store = SeededStore();
    if (!store || !store->Begin())
        return 0;
    CStandinSettings settings;
    settings.databasePath = ":memory:";
    settings.hashIterations = 1;
    CServerScript script;
    CNullSender sender;
    CStandinLog log([](const std::string&) {});
    {
        CCommandHandler handler(*store, sender, log, settings, script, [] { return 1u; });
        handler.OnConnected(1, 0x7F000001, 1);
        handler.OnConnected(2, 0x7F000001, 2);
        handler.OnPacket(2, Login());
        handler.OnConnected(3, 0x7F000001, 3);
        CCmdPacket bob = Login();
        bob.PutAttrib("username", "bob");
        bob.PutAttrib("userpass", "bob-demo");
        handler.OnPacket(3, bob);

        CFrameReader reader(1 << 20);
        reader.Feed(reinterpret_cast<const char*>(data), size);
        for (;;) {
            CFrameReader::Event e = reader.Next();
            if (e == CFrameReader::Event::NeedMore || e == CFrameReader::Event::Error)
                break;
            if (e == CFrameReader::Event::Frame) {
                handler.OnFrame(1, reader.Payload(), reader.PayloadLength());
                handler.OnFrame(2, reader.Payload(), reader.PayloadLength());
            }
        }
        handler.OnDisconnected(2);
        handler.OnDisconnected(3);
        handler.OnDisconnected(1);
    }
    store->Rollback();
    return 0;
}
