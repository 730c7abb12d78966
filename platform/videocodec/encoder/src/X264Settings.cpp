#include "avencoder/X264Settings.h"

#include <string>

AVEncoderSettings X264Settings(std::int32_t maxKeyInterval, std::int32_t minKeyInterval, std::int32_t crf)
{
    AVEncoderSettings settings;
    settings.codec = "libx264";
    settings.maxKeyInterval = maxKeyInterval;
    settings.minKeyInterval = minKeyInterval;
    settings.threads = 0;
    settings.options = {
        {"preset", "veryfast"},
        {"tune", "zerolatency"},
        {"crf", std::to_string(crf)},
        // A key frame asked for by a receiver that lost the stream must
        // let a fresh decoder start there.
        {"forced-idr", "1"},
    };
    return settings;
}
