#pragma once
// What the share-area dialog and the frame around the shared area change on
// a share: the server's settings, through the desktop send session's
// forwarders.
#include <cstdint>

// The share's server settings the dialog reads and writes (the desktop send
// session's forwarders).
class IShareAreaTarget {
public:
    virtual bool IsWindowShare() = 0;
    virtual void SetWindowShare(bool on) = 0;
    virtual void SetRegion(int left, int top, int right, int bottom) = 0;
    virtual void SetShareWindow(std::uint64_t window) = 0;
    virtual std::uint64_t GetShareWindow() = 0;
    virtual void GetRegion(int& left, int& top, int& right, int& bottom) = 0;
    virtual void SetFullScreen(bool on) = 0;
    virtual bool IsFullScreen() = 0;
    virtual void SetRegionShare(bool on) = 0;
    virtual bool IsRegionShare() = 0;

protected:
    ~IShareAreaTarget() = default;
};
