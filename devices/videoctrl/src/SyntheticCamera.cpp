/*
 * A camera without hardware: it draws numbered test pictures, converts them to the opened format
 * and delivers them from its own thread. Open fixes the format and allocates the I420 picture,
 * Start launches Run, and Run calls MakeSample for each sample until Stop ends and joins the
 * thread. Settings and observer are process-wide and copied when a camera is constructed, whereas
 * the stall switch acts on running cameras at once. The number drawn into the top band can be read
 * back with ReadTestPatternNumber, so a picture can be recognised after it has been encoded and
 * decoded.
 */
#include "videoctrl/SyntheticCamera.h"

#include <cstring>

#include "avencoder/MjpegEncoder.h"
#include "base/Clock.h"
#include "base/ClockWait.h"
#include "videoctrl/I420Convert.h"

namespace videoctrl {

namespace {

// Guards g_settings and g_observer; g_stalled is atomic and needs no lock.
std::mutex g_settingsLock;
SyntheticCameraSettings g_settings;
std::atomic<bool> g_stalled{false};
std::function<void(std::uint32_t)> g_observer;

// One block for each bit of the picture number, so the pattern repeats its numbers after 65536
// pictures.
constexpr int kBits = 16;
constexpr std::uint8_t kWhite = 235;
constexpr std::uint8_t kBlack = 16;

// The band of blocks: the top eighth of the picture, 16 blocks across.
int BandHeight(int height)
{
    return height / 8;
}

std::vector<CameraFormat> DefaultFormats()
{
    std::vector<CameraFormat> formats;
    static const int sizes[][2] = {{160, 120}, {176, 144}, {240, 176}, {320, 240}, {352, 288}, {640, 480}};
    for (COLOR_SPACE_TYPE space : {COLOR_SPACE_I420, COLOR_SPACE_YUY2, COLOR_SPACE_RGB24})
        for (const auto& s : sizes)
            formats.push_back({space, s[0], s[1]});
    formats.push_back({COLOR_SPACE_MJPG, 640, 480});
    return formats;
}

}  // namespace

void SetSyntheticCameraSettings(const SyntheticCameraSettings& settings)
{
    std::lock_guard<std::mutex> lock(g_settingsLock);
    g_settings = settings;
}

SyntheticCameraSettings GetSyntheticCameraSettings()
{
    std::lock_guard<std::mutex> lock(g_settingsLock);
    return g_settings;
}

void StallSyntheticCamera(bool stalled)
{
    g_stalled = stalled;
}

void SetSyntheticCameraObserver(std::function<void(std::uint32_t)> observer)
{
    std::lock_guard<std::mutex> lock(g_settingsLock);
    // Cameras constructed earlier keep the observer they copied.
    g_observer = std::move(observer);
}

void DrawTestPattern(std::uint32_t n, int width, int height, std::uint8_t* i420)
{
    const int band = BandHeight(height);
    std::uint8_t* y = i420;
    // Below the band: a diagonal gradient that moves by 4 pixels a frame and
    // a bright bar sweeping across.
    const int bar = static_cast<int>((n * 8) % static_cast<std::uint32_t>(width));
    // At width 640, picture 100 has its bar at 800 % 640 = 160, and it is 640 / 16 = 40 pixels
    // wide.
    for (int r = band; r < height; ++r)
        for (int c = 0; c < width; ++c) {
            // The mask keeps v between 40 and 167, so the bar at 220 stands out everywhere.
            const int v = 40 + ((c + r + static_cast<int>(n) * 4) & 127);
            y[r * width + c] = static_cast<std::uint8_t>(c >= bar && c < bar + width / 16 ? 220 : v);
        }
    // The highest bit is at the left: for n = 5 blocks 13 and 15 are white, the rest black.
    for (int b = 0; b < kBits; ++b) {
        const std::uint8_t v = (n >> (kBits - 1 - b)) & 1 ? kWhite : kBlack;
        // Both edges come from the same formula, so the blocks join without gaps even if the width
        // is no multiple of 16. At width 100 block 2 spans 12 to 17 and block 3 spans 18 to 24.
        const int x0 = b * width / kBits, x1 = (b + 1) * width / kBits;
        for (int r = 0; r < band; ++r)
            std::memset(y + r * width + x0, v, static_cast<std::size_t>(x1 - x0));
    }
    const int cw = width / 2, ch = height / 2;
    std::uint8_t* u = i420 + width * height;
    std::uint8_t* v = u + cw * ch;
    for (int r = 0; r < ch; ++r)
        for (int c = 0; c < cw; ++c) {
            // Neutral chroma under the band keeps its blocks pure black and white; r counts chroma
            // rows, each covering two luma rows.
            const bool inBand = r < band / 2 + 1 && r * 2 < band;
            u[r * cw + c] = inBand ? 128 : static_cast<std::uint8_t>(96 + (c * 64) / cw);
            v[r * cw + c] = inBand ? 128 : static_cast<std::uint8_t>(160 - (r * 64) / ch);
        }
}

int ReadTestPatternNumber(const std::uint8_t* i420, int width, int height)
{
    const int band = BandHeight(height);
    // These minimums leave at least 2 x 2 pixels in the middle of each block: a band of 4 rows
    // gives rows 1 and 2, and a block of 4 columns loses one on either side. The picture must thus
    // be at least 64 x 32.
    if (!i420 || band < 4 || width < kBits * 4)
        return -1;
    int n = 0;
    for (int b = 0; b < kBits; ++b) {
        const int x0 = b * width / kBits, x1 = (b + 1) * width / kBits;
        // The middle of the block, away from edges that encoding blurs.
        long sum = 0, count = 0;
        for (int r = band / 4; r < band * 3 / 4; ++r)
            for (int c = x0 + (x1 - x0) / 4; c < x1 - (x1 - x0) / 4; ++c, ++count)
                sum += i420[r * width + c];
        const long mean = count ? sum / count : 0;
        if (mean > 100 && mean < 150)
            return -1;  // neither black nor white: not the pattern
        // Bits arrive highest first, as drawn. The result lies between 0 and 65535, so -1 cannot
        // be mistaken for a number.
        n = n << 1 | (mean >= 150 ? 1 : 0);
    }
    return n;
}

// The Motion JPEG encoder of the camera's 640 x 480 format.
struct CSyntheticCamera::Mjpg : CMjpegEncoder {};

// GetSyntheticCameraSettings takes and drops the lock by itself before the body takes it again for
// the observer; nesting the two would deadlock, as the mutex is not recursive.
CSyntheticCamera::CSyntheticCamera() : m_settings(GetSyntheticCameraSettings())
{
    {
        std::lock_guard<std::mutex> lock(g_settingsLock);
        m_observer = g_observer;
    }
    if (m_settings.formats.empty())
        m_settings.formats = DefaultFormats();
}

CSyntheticCamera::~CSyntheticCamera()
{
    Stop();
}

bool CSyntheticCamera::CurrentFormat(CameraFormat& format)
{
    // Reports success even if the settings hold no usable size; NegotiateFormat turns down sizes
    // that are not positive.
    format = m_settings.current;
    return true;
}

bool CSyntheticCamera::Open(const CameraFormat& format, int fps)
{
    (void)fps;  // the camera keeps its own rate: the graph's throttle thins it
    if (format.width <= 0 || format.height <= 0 || format.width % 2 || format.height % 2)
        return false;
    m_format = format;
    // A filled m_i420 also marks the camera as opened: MakeSample and Start refuse to work while
    // it is empty.
    m_i420.assign(PictureSize(COLOR_SPACE_I420, format.width, format.height), 0);
    m_mjpg.reset();
    if (format.colourSpace == COLOR_SPACE_MJPG) {
        m_mjpg = std::make_unique<Mjpg>();
        if (!m_mjpg->Open(format.width, format.height, 4))
            return false;
    }
    return true;
}

bool CSyntheticCamera::MakeSample(std::uint32_t n, std::vector<std::uint8_t>& out)
{
    const int w = m_format.width, h = m_format.height;
    if (m_i420.empty())
        return false;
    DrawTestPattern(n, w, h, m_i420.data());
    switch (m_format.colourSpace) {
    case COLOR_SPACE_I420:
        out = m_i420;
        return true;
    // Four bytes carry two pixels: Y, U, Y, V. Each I420 chroma row serves two picture rows, hence
    // r / 2.
    case COLOR_SPACE_YUY2: {
        out.resize(static_cast<std::size_t>(w) * h * 2);
        const std::uint8_t* y = m_i420.data();
        const std::uint8_t* u = y + w * h;
        const std::uint8_t* v = u + w * h / 4;
        for (int r = 0; r < h; ++r) {
            std::uint8_t* o = out.data() + static_cast<std::size_t>(r) * w * 2;
            for (int c = 0; c < w; c += 2, o += 4) {
                o[0] = y[r * w + c];
                o[1] = u[(r / 2) * (w / 2) + c / 2];
                o[2] = y[r * w + c + 1];
                o[3] = v[(r / 2) * (w / 2) + c / 2];
            }
        }
        return true;
    }
    case COLOR_SPACE_RGB24:
        out.resize(static_cast<std::size_t>(w) * h * 3);
        return ConvertI420ToRGB24(w, h, m_i420.data(), out.data());
    case COLOR_SPACE_MJPG:
        return m_mjpg && m_mjpg->Encode(m_i420.data(), out);
    default:
        return false;
    }
}

bool CSyntheticCamera::Start(SampleFn onSample)
{
    // Joins an earlier thread, so m_onSample and m_stop can be set without the lock before the new
    // one starts.
    Stop();
    if (m_i420.empty() || !onSample)
        return false;
    m_onSample = std::move(onSample);
    m_stop = false;
    m_thread = std::thread([this] { Run(); });
    return true;
}

void CSyntheticCamera::Stop()
{
    {
        // Set under the lock so that Run cannot miss the wake-up between testing m_stop and going
        // to sleep. The sample callback must not call Stop, since the thread would then join
        // itself.
        std::lock_guard<std::mutex> lock(m_lock);
        m_stop = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void CSyntheticCamera::Run()
{
    const std::int64_t fps = m_settings.fps > 0 ? m_settings.fps : 30;
    const std::uint32_t origin = GetTimestamp();
    // A free-running camera keeps its first 60 samples and then hands them out in turn, which
    // saves drawing and encoding: sample 60 shows picture 0 again, while the observer is still
    // told 60.
    constexpr std::size_t kRepeated = 60;
    std::vector<std::vector<std::uint8_t>> made;
    std::vector<std::uint8_t> sample;
    std::uint32_t delivered = 0;
    // k counts the slots of the schedule, delivered the samples really handed out; they drift
    // apart when the camera stalls or a sample fails.
    for (std::int64_t k = 0;; ++k) {
        if (!m_settings.freeRunning) {
            // Sample k is due at origin + ceil(k * 1000 / fps) ms.
            const std::uint32_t due = origin + static_cast<std::uint32_t>((k * 1000 + fps - 1) / fps);
            // Each due time is taken from the origin, so rounding does not add up: at 30 fps the
            // samples fall at 0, 34, 67 and 100 ms.
            std::unique_lock<std::mutex> lock(m_lock);
            while (!m_stop) {
                const std::uint32_t now = GetTimestamp();
                // The signed difference stays right when the 32-bit millisecond clock wraps
                // between now and due.
                const std::int32_t left = static_cast<std::int32_t>(due - now);
                if (left <= 0)
                    break;
                ClockWaitFor(m_wake, lock, static_cast<std::uint32_t>(left), [this] { return m_stop; });
            }
            if (m_stop)
                return;
        } else {
            std::lock_guard<std::mutex> lock(m_lock);
            if (m_stop)
                return;
        }
        // A stalled camera delivers nothing and picks up its schedule again.
        if (g_stalled.load())
            continue;
        const std::vector<std::uint8_t>* out = &sample;
        if (m_settings.freeRunning && made.size() == kRepeated) {
            out = &made[delivered % kRepeated];
        } else {
            // A failed sample uses up its slot but not its number, so the delivered numbers have
            // no gaps.
            if (!MakeSample(delivered, sample))
                continue;
            if (m_settings.freeRunning)
                made.push_back(sample);
        }
        // The observer hears the number before the sample goes out, so it can note it ahead of
        // whoever receives the picture.
        if (m_observer)
            m_observer(delivered);
        ++delivered;
        m_onSample(out->data(), static_cast<std::uint32_t>(out->size()));
    }
}

}  // namespace videoctrl
