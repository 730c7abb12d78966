#pragma once
// I420 pictures from one size to another: copied when the sizes are equal,
// scaled by libswscale (bilinear) otherwise. The scaler is kept while the
// sizes stay. One thread at a time.
#include <cstdint>

struct SwsContext;

class CPictureScaler {
public:
    CPictureScaler() = default;
    ~CPictureScaler();
    CPictureScaler(const CPictureScaler&) = delete;
    CPictureScaler& operator=(const CPictureScaler&) = delete;

    // out holds dw x dh x 3 / 2 bytes.
    bool Scale(const std::uint8_t* in, int sw, int sh, std::uint8_t* out, int dw, int dh);

private:
    SwsContext* m_sws = nullptr;
    int m_from[2] = {0, 0};
    int m_to[2] = {0, 0};
};
