#pragma once
// Frees a codec-layer object through its Release slot and forgets it.
template <class Codec>
void ReleaseCodec(Codec*& codec)
{
    if (codec)
        codec->Release();
    codec = nullptr;
}
