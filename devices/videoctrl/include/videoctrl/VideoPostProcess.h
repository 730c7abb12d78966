#pragma once
// The camera road's post-processing of I420 pictures before encoding:
// libpostproc's linear-blend de-interlacer and temporal noise reducer, each
// behind a switch. The context lives as long as the picture size; the mode
// is made again from the filter names when a switch changes.
//
// Threads: Process on the frame thread; the switches from any thread, taking
// effect from the next picture.
#include <atomic>
#include <cstdint>
#include <vector>

namespace videoctrl {

class CVideoPostProcess {
public:
    CVideoPostProcess() = default;
    ~CVideoPostProcess();
    CVideoPostProcess(const CVideoPostProcess&) = delete;
    CVideoPostProcess& operator=(const CVideoPostProcess&) = delete;

    // Prepares for pictures of width x height; false for a size that is not
    // positive and even or a context that cannot be made.
    bool Open(int width, int height, bool denoise, bool deinterlace);
    void Close();

    bool IsDenoise() const { return m_denoise.load(); }
    void SetDenoise(bool on) { m_denoise.store(on); }
    bool IsDeinterlace() const { return m_deinterlace.load(); }
    void SetDeinterlace(bool on) { m_deinterlace.store(on); }

    // Filters the picture in place when a switch is on; false when the mode
    // cannot be made (the picture is then left as it was).
    bool Process(std::uint8_t* picture);

private:
    int m_width = 0;
    int m_height = 0;
    std::atomic<bool> m_denoise{false};
    std::atomic<bool> m_deinterlace{false};
    void* m_context = nullptr;
    void* m_mode = nullptr;
    bool m_modeDenoise = false;
    bool m_modeDeinterlace = false;
    std::vector<std::uint8_t> m_work;
};

}  // namespace videoctrl
