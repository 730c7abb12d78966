/*
 * Fits stored indexes to the settings page: rate 9 becomes 5, quality 7 becomes 3, entry 9 of 7
 * becomes -1.
 */
#include "VideoWizardRules.h"

#include <algorithm>

int VideoRateIndexFor(int rate)
{
    return std::clamp(rate, 0, static_cast<int>(kVideoRateLabels.size()) - 1);
}

int VideoQualityIndexFor(int quality)
{
    return quality >= 0 && quality < static_cast<int>(kVideoQualityLabels.size()) ? quality : 3;
}

int VideoListEntryFor(int index, int count)
{
    return index >= 0 && index < count ? index : -1;
}
