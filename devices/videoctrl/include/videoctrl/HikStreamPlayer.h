#pragma once
// CHikStreamPlayer: one port of the card's stream player, playing one card
// stream (codec 4) for its owner, which receives the decoded YV12 pictures.
// A process-wide table of 100 players, guarded by the player lock (not the
// card's table lock); player i uses port i + 16.
//
// Threads: Create, Input and Close on the owner's thread; OnPicture on the
// player's decoding thread, under the player lock, which creating and
// closing players take too, so a player's slot is never emptied while its
// callback runs.
#include <cstdint>

struct FRAME_INFO;

namespace videoctrl {

class IStreamPictureOwner {
public:
    // A decoded YV12 picture of width x height, valid during the call.
    virtual void OnPicture(const std::uint8_t* picture, std::uint32_t size, int width, int height) = 0;

protected:
    ~IStreamPictureOwner() = default;
};

class CHikStreamPlayer {
public:
    static constexpr int kSlots = 100;
    static constexpr int kFirstPort = 16;
    // The stream file header every port opens with.
    static const std::uint8_t kStreamHeader[40];
    static constexpr std::uint32_t kStreamBuffer = 204800;

    // A playing player, or null when every slot is taken or the port does
    // not open and play.
    static CHikStreamPlayer* Create(IStreamPictureOwner& owner);
    // The picture bytes of one frame (behind its frame header); false when
    // the player's buffer has no room for them.
    bool Input(const std::uint8_t* data, std::uint32_t length);
    // Stops, closes the port and deletes the player.
    void Close();
    int Port() const { return m_port; }

    // The player library's decode callback (public for tests).
    static void OnDecoded(std::int32_t port, const std::uint8_t* buffer, std::int32_t size, const FRAME_INFO* info,
                          std::int32_t reserved1, std::int32_t reserved2);

private:
    CHikStreamPlayer(int port, IStreamPictureOwner& owner) : m_port(port), m_owner(owner) {}
    ~CHikStreamPlayer();

    const int m_port;
    IStreamPictureOwner& m_owner;
};

}  // namespace videoctrl
