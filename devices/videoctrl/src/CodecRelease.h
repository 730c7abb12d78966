#pragma once
// Ends a codec object of the codec layer: Close where the codec has one,
// then Release; the pointer is cleared either way.

template <class Codec>
void CloseAndRelease(Codec*& codec)
{
    if (codec) {
        codec->Close();
        codec->Release();
    }
    codec = nullptr;
}

template <class Codec>
void ReleaseCodec(Codec*& codec)
{
    if (codec)
        codec->Release();
    codec = nullptr;
}
