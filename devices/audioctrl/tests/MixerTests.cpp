// Which elements the mixer object uses and how its values land on their
// ranges, over an in-memory element list standing in for ALSA's.
#include "AudioMixer.h"
#include "MixerInfo.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace {

// One element of the fake card as plain data. The flags say which controls it has, and min..max is
// the range of its volumes. The values map holds only what has been written, by the mixer or
// directly by a test, so a missing entry means an untouched control.
struct FakeElement {
    std::string name;
    bool captureVolume = false;
    bool playbackVolume = false;
    bool playbackSwitch = false;
    std::vector<std::string> items;  // an enumerated capture element when set
    unsigned current = 0;
    bool currentReadable = true;
    long min = 0, max = 100;
    std::map<MixerValue, long> values;
};

// Answers the mixer's calls from the element list, with the element number as the index into it.
// Calls for a control the element lacks return false, which lets a test build cards with parts
// missing. Set stores the raw number as it comes, without a range check, so a wrong mapping shows
// up in Value instead of being corrected here.
class CFakeMixer final : public IMixerDevice {
public:
    explicit CFakeMixer(std::vector<FakeElement> elements) : elements(std::move(elements)) {}
    int Count() const override { return static_cast<int>(elements.size()); }
    std::string Name(int e) const override { return At(e).name; }
    bool Has(int e, MixerValue value) const override
    {
        const FakeElement& el = At(e);
        return value == MixerValue::CaptureVolume    ? el.captureVolume
               : value == MixerValue::PlaybackVolume ? el.playbackVolume
                                                     : el.playbackSwitch;
    }
    bool IsCaptureEnum(int e) const override { return !At(e).items.empty(); }
    bool EnumItems(int e, std::vector<std::string>& items) const override
    {
        items = At(e).items;
        return true;
    }
    // The item is filled in even when the result is false, so a mixer that ignored the result
    // would pick the element's current item and fail the unreadable row below.
    bool EnumCurrent(int e, unsigned& item) const override
    {
        item = At(e).current;
        return At(e).currentReadable;
    }
    bool Range(int e, MixerValue value, long& min, long& max) const override
    {
        if (!Has(e, value))
            return false;
        // The switch runs from 0 to 1 whatever the element's min and max are; those apply to the
        // volumes.
        min = value == MixerValue::PlaybackSwitch ? 0 : At(e).min;
        max = value == MixerValue::PlaybackSwitch ? 1 : At(e).max;
        return true;
    }
    bool Get(int e, MixerValue value, long& raw) const override
    {
        if (!Has(e, value))
            return false;
        auto it = At(e).values.find(value);
        // A control that was never written reads as min. With min 0 a playback switch therefore
        // starts at 0, which is off.
        raw = it == At(e).values.end() ? At(e).min : it->second;
        return true;
    }
    bool Set(int e, MixerValue value, long raw) override
    {
        if (!Has(e, value))
            return false;
        elements[static_cast<std::size_t>(e)].values[value] = raw;
        // Refused writes have already returned, so only stored ones count.
        ++writes;
        return true;
    }
    // Looks a value up by element name, for the expectations. For the capture volume it passes
    // over elements of that name without one; for the other values the first element of the name
    // answers. An untouched control gives min, an unknown name -1.
    long Value(const std::string& name, MixerValue value) const
    {
        for (const FakeElement& el : elements)
            if (el.name == name && (value != MixerValue::CaptureVolume || el.captureVolume)) {
                auto it = el.values.find(value);
                return it == el.values.end() ? el.min : it->second;
            }
        return -1;
    }
    // A negative number becomes a huge index in the cast, so at() throws for it just as for one
    // past the end.
    const FakeElement& At(int e) const { return elements.at(static_cast<std::size_t>(e)); }

    // Public so that a test can read and change the card while the mixer owns the device.
    std::vector<FakeElement> elements;
    int writes = 0;
};

// The default range equals the 16-bit scale of the volume mapping, so raw values in the tests can
// be read directly: full volume is 65535.
FakeElement Capture(const std::string& name, long min = 0, long max = 65535)
{
    FakeElement e;
    e.name = name;
    e.captureVolume = true;
    e.min = min;
    e.max = max;
    return e;
}

// The items must not be empty, since IsCaptureEnum recognises a selector by them.
FakeElement Selector(const std::string& name, std::vector<std::string> items, unsigned current)
{
    FakeElement e;
    e.name = name;
    e.items = std::move(items);
    e.current = current;
    return e;
}

FakeElement Playback(const std::string& name, bool withSwitch, long min = 0, long max = 65535)
{
    FakeElement e;
    e.name = name;
    e.playbackVolume = true;
    e.playbackSwitch = withSwitch;
    e.min = min;
    e.max = max;
    return e;
}

}  // namespace

// Which capture element the microphone volume writes, by the card's layout.
TEST(MixerSelector, MicrophoneElementByLayout)
{
    struct Row {
        const char* note;
        std::vector<FakeElement> elements;
        bool selector;
        std::string microphone;  // element whose capture volume changes
    };
    // In the second row item 1 is "Line", so that element must change although "Capture" stands
    // before it in the list. In the "Digital" row the selected item "Mic" does have an element,
    // yet one unmatched item is enough to drop the whole selector, and the volume goes to
    // "Capture".
    std::vector<Row> rows = {
        {"a sound server: no selector, the capture volume",
         {Playback("Master", true), Capture("Capture")},
         false,
         "Capture"},
        {"selector on its second item",
         {Selector("Capture Source", {"Mic", "Line"}, 1), Capture("Capture"), Capture("Mic"), Capture("Line")},
         true,
         "Line"},
        {"\"Input Source\" serves as well",
         {Selector("Input Source", {"Front Mic", "Rear Mic"}, 0), Capture("Front Mic"), Capture("Rear Mic")},
         true,
         "Front Mic"},
        {"an item without an element of its name: no selector",
         {Selector("Capture Source", {"Mic", "Digital"}, 0), Capture("Mic"), Capture("Capture")},
         false,
         "Capture"},
        {"an enumerated element of another name is no selector",
         {Selector("Mic Boost", {"Mic"}, 0), Capture("Mic"), Capture("Capture")},
         false,
         "Capture"},
    };
    // A selection that cannot be read takes the first item.
    rows.push_back({"unreadable selection",
                    {Selector("Capture Source", {"Mic", "Line"}, 1), Capture("Mic"), Capture("Line")},
                    true,
                    "Mic"});
    // The selection stays at item 1, "Line", and only its reading fails; a result of "Mic" thus
    // shows that the first item was taken and not the stored one.
    rows.back().elements[0].currentReadable = false;

    for (Row& row : rows) {
        SCOPED_TRACE(row.note);
        // The mixer takes ownership through the unique_ptr. The raw pointer is kept for inspection
        // and is valid only while the mixer lives.
        auto* fake = new CFakeMixer(row.elements);
        CAudioMixer mixer{std::unique_ptr<IMixerDevice>(fake)};
        EXPECT_EQ(mixer.Info().HasSelector(), row.selector);
        mixer.SetMicrophoneVolume(1.0f);
        for (const FakeElement& el : fake->elements) {
            if (el.captureVolume) {
                // Checks each capture element, not just the expected one, so a write to a second
                // element fails too. Untouched ones read their min, 0.
                EXPECT_EQ(fake->Value(el.name, MixerValue::CaptureVolume), el.name == row.microphone ? 65535 : 0)
                    << el.name;
            }
        }
        EXPECT_FLOAT_EQ(mixer.GetMicrophoneVolume(), 1.0f);
    }
}

TEST(MixerSelector, SourcesRecordedUpToThirtyTwo)
{
    std::vector<std::string> items;
    std::vector<FakeElement> elements;
    for (int i = 0; i < 40; ++i) {
        items.push_back("In " + std::to_string(i));
        elements.push_back(Capture(items.back()));
    }
    // The selector goes in front, so "In 0" is element 1 and item numbers differ from element
    // numbers. The test compares names for that reason.
    elements.insert(elements.begin(), Selector("Capture Source", items, 3));
    CFakeMixer fake(elements);
    CMixerInfo info(fake);
    ASSERT_TRUE(info.HasSelector());
    // Fatal on failure, because index 31 below would otherwise reach past the end.
    ASSERT_EQ(info.Sources().size(), 32u);
    EXPECT_EQ(info.Sources()[31].name, "In 31");
    EXPECT_EQ(fake.Name(info.MicrophoneElement(fake)), "In 3");
}

// Master and wave-out both take the value; one missing control leaves the
// other operations working (a sound server has no "PCM").
TEST(MixerSpeaker, VolumeAndMutePerControl)
{
    auto* fake = new CFakeMixer({Playback("Master", true), Playback("PCM", false), Capture("Capture")});
    CAudioMixer mixer{std::unique_ptr<IMixerDevice>(fake)};
    mixer.SetSpeakerVolume(0.5f);
    // 0.5 × 65535 is 32767.5, cut to 32767. Reading back gives 32767 / 65535, slightly under 0.5,
    // hence the tolerance below.
    EXPECT_EQ(fake->Value("Master", MixerValue::PlaybackVolume), 32767);
    EXPECT_EQ(fake->Value("PCM", MixerValue::PlaybackVolume), 32767);
    EXPECT_NEAR(mixer.GetSpeakerVolume(), 0.5f, 1e-4);

    // The untouched switch would read 0 and count as muted, so it is turned on first.
    fake->elements[0].values[MixerValue::PlaybackSwitch] = 1;
    EXPECT_FALSE(mixer.IsSpeakerMute());
    mixer.SetSpeakerMute(true);
    EXPECT_EQ(fake->Value("Master", MixerValue::PlaybackSwitch), 0);  // off = muted
    EXPECT_TRUE(mixer.IsSpeakerMute());
    mixer.SetSpeakerMute(false);
    EXPECT_FALSE(mixer.IsSpeakerMute());

    auto* noPcm = new CFakeMixer({Playback("Master", true)});
    CAudioMixer server{std::unique_ptr<IMixerDevice>(noPcm)};
    server.SetSpeakerVolume(0.25f);
    EXPECT_NEAR(server.GetSpeakerVolume(), 0.25f, 1e-4);
    // With no capture element the volume reads 0, and the write after it has only to return
    // without harm.
    EXPECT_EQ(server.GetMicrophoneVolume(), 0.0f);
    server.SetMicrophoneVolume(1.0f);

    auto* noSwitch = new CFakeMixer({Playback("Master", false)});
    CAudioMixer bare{std::unique_ptr<IMixerDevice>(noSwitch)};
    bare.SetSpeakerMute(true);
    EXPECT_FALSE(bare.IsSpeakerMute());
    // The fake has no switch, so muting must neither store anything nor make the speaker report
    // itself muted.
    EXPECT_EQ(noSwitch->writes, 0);
}

// value × 65535 truncated to 16 bits, placed linearly on the range.
TEST(MixerValues, MappedOntoTheRange)
{
    struct Row {
        float value;
        long min, max, raw;
    };
    // The row 0.999999 on 0..100 shows two steps: the value is first cut to 65534, and 65534 × 100
    // / 65535 is 99.998, which must round to 100. The row 0.5 on 0..31 gives 15.4998 and so 15.
    // Values outside 0..1 are expected at the ends of the range.
    const Row rows[] = {
        {0.5f, 0, 65535, 32767}, {1.0f, 0, 65535, 65535}, {0.0f, 0, 65535, 0},      {0.5f, 0, 65536, 32767},
        {1.0f, 0, 65536, 65536}, {0.5f, 0, 31, 15},       {1.0f, -60, 0, 0},        {0.0f, -60, 0, -60},
        {2.0f, 0, 100, 100},     {-1.0f, 0, 100, 0},      {0.999999f, 0, 100, 100},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.value << " on " << row.min << ".." << row.max);
        const long raw = CMixerInfo::ToRaw(row.value, row.min, row.max);
        EXPECT_EQ(raw, row.raw);
        // Coarse ranges cannot return the value this closely: 0.5 on 0..31 becomes 15, and 15 / 31
        // is about 0.484. Values outside 0..1 do not come back at all.
        if (row.value >= 0.0f && row.value <= 1.0f && row.max - row.min >= 65535) {
            EXPECT_NEAR(CMixerInfo::FromRaw(raw, row.min, row.max), row.value, 2.0 / 65535);
        }
    }
    // An empty range reads 0 and writes nothing.
    auto* fake = new CFakeMixer({Playback("Master", true, 5, 5)});
    CAudioMixer mixer{std::unique_ptr<IMixerDevice>(fake)};
    fake->elements[0].values[MixerValue::PlaybackVolume] = 5;
    EXPECT_EQ(mixer.GetSpeakerVolume(), 0.0f);
    mixer.SetSpeakerVolume(1.0f);
    // The fake would have accepted and counted a write of 5, so zero writes means none was stored.
    EXPECT_EQ(fake->writes, 0);
}
