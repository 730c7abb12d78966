/*
 * Presents the cameras as one index range: the V4L2 capture devices in the order
 * V4L2CaptureDevices gives them, then a synthetic camera at the index just past the last.
 * Counting, naming and opening each ask for that list again and keep nothing between calls, so an
 * index points to another camera if the list has changed in between.
 */
#include "base/TextConv.h"
#include "videoctrl/CameraSource.h"
#include "videoctrl/CardChannel.h"
#include "videoctrl/SyntheticCamera.h"
#include "videoctrl/V4L2Camera.h"

namespace videoctrl {

namespace {

constexpr std::size_t kNameLimit = 255;

// Bytes of the character that starts at s[i] in the ANSI code page.
std::size_t CharLength(const std::string& s, std::size_t i, unsigned codePage)
{
    const auto c = static_cast<unsigned char>(s[i]);
    // A lead byte takes the next byte with it. That second byte can look like ASCII, so characters
    // are only found by walking from the start.
    if ((codePage == 936 || codePage == 950) && c >= 0x81 && c <= 0xFE)
        return 2;
    if (codePage == 65001 && c >= 0xC0)
        return c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
    return 1;
}

}  // namespace

int CardChannelCount()
{
    return CCardChannel::ChannelCount();
}

std::string DeviceNameToAnsi(const std::string& utf8)
{
    // Bytes that are not UTF-8 become '?' on their own, so their neighbours
    // keep their characters.
    const std::string ansi = UTF82ANSI(utf8);
    const unsigned codePage = GetAnsiCodePage();
    std::size_t end = 0;
    // Cuts on a character boundary: with end at 254, a two-byte character would reach 256, past
    // the limit of 255, and is dropped whole.
    while (end < ansi.size()) {
        const std::size_t next = end + CharLength(ansi, end, codePage);
        if (next > kNameLimit || next > ansi.size())
            break;
        end = next;
    }
    return ansi.substr(0, end);
}

int CameraCount()
{
    // The one added is the synthetic camera, so the count is at least 1 with no device present.
    return static_cast<int>(V4L2CaptureDevices().size()) + 1;
}

bool CameraName(int camera, std::string& name)
{
    if (camera < 0)
        return false;
    const std::vector<std::string> devices = V4L2CaptureDevices();
    const auto index = static_cast<std::size_t>(camera);
    if (index < devices.size()) {
        const std::string card = V4L2CardName(devices[index]);
        // A name that cannot be read leaves the string as it was.
        if (!card.empty())
            name = DeviceNameToAnsi(card);
        return true;
    }
    if (index == devices.size()) {
        name = kSyntheticCameraName;
        return true;
    }
    return false;
}

std::unique_ptr<ICameraSource> OpenCamera(int camera)
{
    if (camera < 0)
        return nullptr;
    const std::vector<std::string> devices = V4L2CaptureDevices();
    const auto index = static_cast<std::size_t>(camera);
    if (index < devices.size()) {
        auto device = std::make_unique<CV4L2Camera>(devices[index]);
        // A device that fails to open gives null; the synthetic camera does not stand in for it.
        if (!device->IsOpen())
            return nullptr;
        return device;
    }
    if (index == devices.size())
        return std::make_unique<CSyntheticCamera>();
    return nullptr;
}

}  // namespace videoctrl
