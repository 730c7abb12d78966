#pragma once
// CCardVideoChannel: a card channel with its preview. The raw CIF pictures
// go to a preview render graph (I420) in the caller's window, and each one
// asks the owner whether frames are wanted, which starts or stops the
// card's encoder: the card encodes only while the owner wants frames, and
// the preview runs always. Encoded pictures go to the owner with codec 4
// and sequence 0.
//
// Threads: as CCardChannel; IsEnable and OnEncodedFrame on the card's
// channel thread, under the card's table lock.
#include <cstdint>
#include <memory>

#include "videoctrl/CardChannel.h"
#include "videoctrl/VideoRenderGraph.h"

namespace videoctrl {

class CCardVideoChannel : public CCardChannel {
public:
    // surfaces: where previews are drawn; null for none.
    explicit CCardVideoChannel(IVideoSurfaceFactory* surfaces) : m_surfaces(surfaces) {}
    ~CCardVideoChannel() override;

    // Closes the channel and tears its preview down.
    void CloseCard();
    int SetCardVideoPosition(int x, int y, int width, int height);
    int RepaintCard(wxWindow* window, wxDC* dc);
    // The preview (null before the channel is set up); for tests.
    const CVideoRenderGraph* CardPreview() const { return m_preview.get(); }

protected:
    virtual bool IsEnable() = 0;
    virtual void OnEncodedFrame(const std::uint8_t* data, std::uint32_t length, bool key, KVVIDEO_CODEC_TYPE codec,
                                std::uint16_t sequence, std::uint16_t width, std::uint16_t height) = 0;

private:
    void OnFormat(std::uint16_t width, std::uint16_t height, std::uint8_t rate) override;
    void OnImage(const std::uint8_t* picture, std::uint32_t length) override;
    void OnStream(const std::uint8_t* data, std::uint32_t length, bool key, std::uint16_t width,
                  std::uint16_t height) override;

    IVideoSurfaceFactory* m_surfaces;
    std::unique_ptr<CVideoRenderGraph> m_preview;
};

}  // namespace videoctrl
