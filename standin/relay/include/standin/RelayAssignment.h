#pragma once
// The relays that the command server assigns at each sign-in: one endpoint
// per relay for the session, named in "MCU_ITEM" in the order given here,
// closed with the session. An impostor relay, when set, opens an endpoint on
// the same port number at its own address, and that address stands second
// in the first relay's item: a further address of the set that answers with
// ids of its own.
//
// Threads: the command server's I/O thread (the relays wait on their own).
#include <cstdint>
#include <vector>

#include "standin/RelayAssigner.h"
#include "standin/StandinRelay.h"

class CRelayAssignment : public IRelayAssigner {
public:
    // The relays, first to last; they outlive the assignment.
    explicit CRelayAssignment(std::vector<CStandinRelay*> relays, CStandinRelay* impostor = nullptr)
        : m_relays(std::move(relays)), m_impostor(impostor)
    {
    }

    std::vector<CRelayItem> OpenEndpoints(std::uint64_t session, std::uint32_t uid, std::uint32_t client) override;
    void CloseEndpoints(std::uint64_t session) override;

private:
    std::vector<CStandinRelay*> m_relays;
    CStandinRelay* m_impostor;
};
