#include "core/FactoryPresets.h"

#include "core/Words.h"

#include "core/Parameters.h"
#include "core/ProgramBank.h"
#include "core/ProgramSource.h"
#include "core/SettingsHandoff.h"
#include "core/StateBlob.h"

#include <array>
#include <cctype>
#include <cstdio>
#include <iterator>
#include <memory>
#include <utility>

namespace corvalen {
namespace {

// Fitted with `corvalen fit` (the targets in the comments), then Early and
// Tail moved together by as many dB, which keeps the decay's figures, so
// that the wet carries the dry's energy (a breath of room less): choosing a
// preset keeps the level of a mix. Then measured. The first is program 0 of
// the design, exactly as a fresh instance starts, and is not moved.
// A new preset is a new row, at the end: a saved state names the current
// preset by its place, and a state saved before the row was added still
// names the same one. A state also holds the settings in force, so a
// session saved on a row keeps its sound when the row changes.
constexpr FactoryPreset kPresets[] = {
    // program 0 of the design, as a fresh instance starts
    {"Hall: Great Hall", "a 75 m hall, dense and dark-tailed: the sound a new instance makes", 75.0f, 3.699f, 30.0f, 70.0f, -36.0f, 0.0f, false, 3.3f, 4.03f, -12.8f, 1.01f},
    // fitted to --t30 0.22 --edt 0.18 --c80 16 --damp 45 --input-bw 80
    {"Room: Vocal Booth", "a dead, close booth: only a breath of room around a voice", 2.28f, 0.25f, 45.0f, 80.0f, -32.3f, -5.4f, true, 0.22f, 0.19f, 21.8f, 1.06f},
    // fitted to --t30 0.35 --edt 0.28 --c80 13 --damp 20 --input-bw 100
    {"Room: Tight Ambience", "a short, bright ambience that thickens without a tail", 2.73f, 0.402f, 20.0f, 100.0f, -26.0f, -5.2f, true, 0.35f, 0.28f, 14.6f, 1.02f},
    // fitted to --t30 0.5 --edt 0.45 --c80 9 --damp 30 --input-bw 85
    {"Room: Small Room", "a small furnished room, a few metres across", 5.38f, 0.567f, 30.0f, 85.0f, -19.1f, -3.2f, true, 0.5f, 0.45f, 9.0f, 1.03f},
    // fitted to --t30 0.75 --edt 0.65 --c80 6 --damp 15 --input-bw 100
    {"Room: Drum Room", "a lively wooden drum room, bright and short", 8.55f, 0.861f, 15.0f, 100.0f, -49.6f, -3.8f, true, 0.75f, 0.65f, 5.5f, 1.01f},
    // fitted to --t30 0.85 --edt 0.6 --c80 8 --damp 25 --input-bw 90
    {"Room: Wide Ambience", "a wide, soft ambience for width without distance", 8.21f, 0.988f, 25.0f, 90.0f, -8.1f, -7.4f, true, 0.86f, 0.61f, 7.2f, 1.02f, 0.0f, 140.0f},
    // fitted to --t30 1.0 --edt 0.9 --c80 4 --damp 50 --input-bw 75
    {"Room: Vocal Room", "a damped vocal room, warm and close", 13.7f, 1.14f, 50.0f, 75.0f, -37.9f, -3.8f, true, 1.0f, 0.88f, 3.0f, 1.06f},
    // fitted to --t30 1.3 --edt 1.2 --c80 2.5 --damp 25 --input-bw 95
    {"Room: Live Room", "a studio live room with hard walls", 18.6f, 1.52f, 25.0f, 95.0f, -7.4f, -3.5f, true, 1.3f, 1.14f, -0.1f, 1.02f},
    // fitted to --t30 1.6 --edt 1.5 --c80 0 --damp 5 --input-bw 100
    {"Chamber: Bright Chamber", "a bright reverberation chamber of hard surfaces", 15.8f, 1.86f, 5.0f, 100.0f, -6.5f, -6.5f, true, 1.61f, 1.48f, -0.4f, 1.0f},
    // fitted to --t30 1.7 --edt 1.6 --c80 1 --damp 55 --input-bw 60 --size 24.5
    {"Hall: Scoring Stage", "a large scoring stage, even and clear", 24.5f, 1.96f, 55.0f, 60.0f, -7.3f, -1.3f, true, 1.71f, 1.51f, -2.0f, 1.08f},
    // fitted to --t30 1.6 --edt 1.6 --c80 0.5 --damp 50 --input-bw 60 --size 25
    {"Hall: Recital Hall", "a small recital hall for solo and chamber music", 25.0f, 1.84f, 50.0f, 60.0f, -7.2f, -1.2f, true, 1.61f, 1.49f, -2.3f, 1.05f},
    // fitted to --t30 1.5 --edt 1.6 --c80 1.5 --damp 70 --input-bw 45 --size 35
    {"Hall: Opera House", "an opera house, clear enough for words", 35.0f, 1.73f, 70.0f, 45.0f, -6.4f, 0.0f, true, 1.5f, 1.53f, -2.1f, 1.1f},
    // fitted to --t30 2.2 --edt 2.3 --c80 -3 --damp 20 --input-bw 85 --size 12
    {"Chamber: Echo Chamber", "a classic echo chamber: a small hard room, long and dense", 12.0f, 2.97f, 20.0f, 85.0f, -3.1f, -12.4f, false, 2.2f, 2.33f, -6.4f, 1.04f},
    // fitted to --t30 2.0 --edt 2.1 --c80 -2 --damp 50 --input-bw 45 --size 44.1
    {"Hall: Concert Hall", "a concert hall with the two seconds of the great shoebox halls", 44.1f, 2.27f, 50.0f, 45.0f, -4.3f, -0.1f, true, 2.0f, 2.06f, -3.8f, 1.03f},
    // fitted to --t30 2.6 --edt 2.6 --c80 -3 --damp 55 --input-bw 45 --size 55
    {"Hall: Large Hall", "a large, full concert hall", 55.0f, 2.97f, 55.0f, 45.0f, -4.3f, -0.1f, true, 2.6f, 2.54f, -5.3f, 1.05f},
    // fitted to --t30 3.0 --edt 3.1 --c80 -4 --damp 70 --input-bw 45 --size 60
    {"Hall: Dark Hall", "a large hall with soft, absorbing surfaces: a dark tail", 60.0f, 3.46f, 70.0f, 45.0f, -7.0f, 0.0f, true, 3.0f, 2.97f, -7.0f, 1.13f},
    // fitted to --t30 3.8 --edt 3.6 --c80 -5 --damp 25 --input-bw 80
    {"Space: Stone Church", "a stone parish church", 55.8f, 4.39f, 25.0f, 80.0f, -6.6f, -3.8f, true, 3.82f, 3.44f, -7.7f, 1.02f},
    // fitted to --t30 4.5 --edt 3.8 --c80 -4 --damp 10 --input-bw 100 --size 30
    {"Space: Concrete Tunnel", "a long concrete tunnel, bright and hard", 30.0f, 5.26f, 10.0f, 100.0f, -8.9f, -7.7f, true, 4.53f, 3.48f, -6.1f, 1.01f},
    // fitted to --t30 6.5 --edt 6.2 --c80 -7 --damp 45 --input-bw 70 --size 120
    {"Space: Cathedral", "a stone cathedral nave", 120.0f, 7.53f, 45.0f, 70.0f, -6.1f, -1.6f, false, 6.52f, 5.94f, -10.7f, 1.03f},
    // fitted to --t30 9 --edt 8.5 --c80 -8 --damp 50 --input-bw 65
    {"Space: Great Cathedral", "a great cathedral, longer than any hall", 300.0f, 10.1f, 50.0f, 65.0f, -35.6f, 0.0f, true, 9.0f, 8.46f, -12.1f, 1.04f},
    // fitted to --t30 14 --edt 13 --damp 35 --input-bw 60
    {"Space: Ambient Space", "a vast ambient space for pads and swells", 157.0f, 15.7f, 35.0f, 60.0f, -20.0f, -2.7f, false, 14.04f, 12.95f, -23.8f, 1.03f},
    // fitted to --t30 20 --edt 18 --damp 10 --input-bw 100
    {"Space: Frozen Cavern", "an enormous icy cavern, bright and endless", 275.0f, 23.2f, 10.0f, 100.0f, -7.1f, -4.7f, true, 20.04f, 17.97f, -13.8f, 1.0f},
    // fitted to --t30 40 --damp 60 --input-bw 40 --size 300
    {"Effect: Endless Drone", "a near-infinite dark wash for drones", 300.0f, 44.8f, 60.0f, 40.0f, -37.9f, -1.9f, false, 39.86f, 32.48f, -17.1f, 1.15f},
    // fitted to --t30 0.6 --edt 0.5 --c80 7 --damp 10 --input-bw 100
    {"Room: Snare Room", "a small bright room that snaps around a snare", 4.8f, 0.693f, 10.0f, 100.0f, -13.0f, -6.0f, true, 0.6f, 0.51f, 7.9f, 1.01f},
    // fitted to --t30 0.9 --edt 0.8 --c80 4 --damp 45 --input-bw 75
    {"Room: Wood Room", "a warm wooden room, soft at the top", 12.4f, 1.02f, 45.0f, 75.0f, -30.0f, -1.1f, true, 0.9f, 0.8f, 3.8f, 1.05f},
    // fitted to --t30 1.15 --edt 1.1 --c80 1.5 --damp 10 --input-bw 95
    {"Room: Garage", "a bare concrete garage, hard and ringing", 17.1f, 1.34f, 10.0f, 95.0f, -5.5f, -4.6f, true, 1.15f, 1.09f, 1.1f, 1.01f},
    // fitted to --t30 2.6 --edt 2.6 --c80 -4 --damp 25 --input-bw 85 --size 14
    {"Chamber: Stone Chamber", "a stone echo chamber, long, dense and even", 14.0f, 3.0f, 25.0f, 85.0f, -29.7f, -6.6f, true, 2.65f, 2.06f, -4.6f, 1.04f},
    // fitted to --t30 1.4 --edt 1.3 --c80 1 --damp 50 --input-bw 65 --size 10
    {"Chamber: Vocal Chamber", "a warm chamber that sits behind a voice", 10.0f, 1.6f, 50.0f, 65.0f, -32.8f, -3.4f, true, 1.41f, 1.17f, 0.1f, 1.1f},
    // fitted to --t30 1.9 --edt 1.75 --c80 0 --damp 40 --input-bw 40 --size 22
    {"Hall: Music Salon", "a salon for strings and piano, warm and clear", 22.0f, 2.12f, 40.0f, 40.0f, -6.1f, -2.6f, true, 1.91f, 1.72f, -1.2f, 1.03f},
    // fitted to --t30 2.2 --edt 2.2 --c80 -2 --damp 60 --input-bw 40 --size 40
    {"Hall: Vocal Hall", "a dark, smooth hall for voices", 40.0f, 2.5f, 60.0f, 40.0f, -5.7f, 0.0f, true, 2.21f, 2.13f, -4.0f, 1.07f},
    // fitted to --t30 5.0 --edt 4.6 --c80 -7 --damp 40 --input-bw 65 --size 90
    {"Space: Basilica", "a stone basilica, long and even", 90.0f, 5.79f, 40.0f, 65.0f, -4.8f, -2.7f, false, 5.0f, 4.51f, -9.3f, 1.03f},
    // fitted to --t30 2.8 --edt 2.5 --c80 -3 --damp 20 --input-bw 90 --size 45
    {"Space: Warehouse", "an empty warehouse of brick and steel", 45.0f, 3.28f, 20.0f, 90.0f, -5.3f, -4.3f, true, 2.8f, 2.44f, -5.5f, 1.01f},
    // fitted to --t30 8 --edt 7.5 --damp 75 --input-bw 35 --size 200
    {"Effect: Dark Wash", "a long dark wash to swell under a mix", 200.0f, 9.21f, 75.0f, 35.0f, -6.9f, 0.0f, true, 7.99f, 7.51f, -8.5f, 1.16f},
    // fitted to --t30 5 --edt 5.5 --damp 5 --input-bw 100 --size 20
    {"Effect: Bright Bloom", "a bright bloom that grows behind each note", 20.0f, 5.81f, 5.0f, 100.0f, -31.9f, -9.3f, false, 5.02f, 5.01f, -19.4f, 1.01f},
    // fitted to --t30 2.8 --edt 2.8 --c80 -3 --damp 50 --input-bw 45 --size 60 --predelay 40
    {"Hall: Pre-Delay Hall", "a large hall held 40 ms behind the voice, its top cut", 60.0f, 3.18f, 50.0f, 45.0f, -4.0f, -0.5f, true, 2.84f, 3.09f, -7.9f, 1.03f, 40.0f, 100.0f, 20.0f, 9000.0f},
    // fitted to --t30 2.4 --edt 2.4 --c80 -3 --damp 55 --input-bw 40 --size 60 --predelay 25
    {"Hall: String Hall", "a warm hall 25 ms behind strings, the lows kept", 60.0f, 2.72f, 55.0f, 40.0f, -3.2f, 0.0f, true, 2.43f, 2.71f, -6.9f, 1.05f, 25.0f, 100.0f, 20.0f, 9000.0f},
    // fitted to --t30 0.45 --edt 0.4 --c80 10 --damp 15 --input-bw 100 --low-cut 250
    {"Room: Drum Booth", "a tight drum booth, its lows cut to keep the kick", 4.87f, 0.524f, 15.0f, 100.0f, -12.8f, -4.3f, true, 0.45f, 0.4f, 10.6f, 1.01f, 0.0f, 100.0f, 250.0f, 20000.0f},
    // fitted to --t30 1.05 --edt 0.95 --c80 3 --damp 15 --input-bw 100 --low-cut 180
    {"Room: Big Drum Room", "a big drum room, bright, the lows cut under 180 Hz", 17.9f, 1.25f, 15.0f, 100.0f, -4.8f, -4.4f, true, 1.05f, 0.94f, 2.3f, 1.01f, 0.0f, 100.0f, 180.0f, 20000.0f},
    // fitted to --t30 0.7 --edt 0.6 --c80 6 --damp 30 --input-bw 85 --width 125
    {"Room: Wide Room", "a wide, even room to spread a mix", 7.01f, 0.796f, 30.0f, 85.0f, -13.9f, -5.7f, true, 0.7f, 0.6f, 6.0f, 1.02f, 0.0f, 140.0f, 20.0f, 20000.0f},
    // the dense tail alone, no early reflections: --t30 1.8 --damp 5 --input-bw 100 --size 20 --dense --modulation 30
    {"Plate: Bright Plate", "a bright steel plate, dense from the first instant", 20.0f, 2.07f, 5.0f, 100.0f, -90.0f, -2.3f, false, 1.82f, 1.65f, -2.3f, 0.98f, 0.0f, 100.0f, 20.0f, 20000.0f, true, 30.0f, 1.0f},
    // the dense tail alone, no early reflections: --t30 1.4 --damp 20 --input-bw 90 --size 15 --dense --modulation 30
    {"Plate: Vocal Plate", "a short bright plate that sits behind a voice", 15.0f, 1.6f, 20.0f, 90.0f, -90.0f, -2.3f, false, 1.41f, 1.14f, 1.2f, 1.03f, 0.0f, 100.0f, 20.0f, 20000.0f, true, 30.0f, 1.0f},
    // a room on the dense tail: --size 13 --time 1.14 --damp 30 --input-bw 85 --small-rooms --dense --modulation 20
    {"Room: Dense Room", "a mid-sized room on the dense tail, smooth and even", 13.0f, 1.14f, 30.0f, 85.0f, -10.0f, -4.0f, true, 1.0f, 0.78f, 5.2f, 1.01f, 0.0f, 100.0f, 20.0f, 20000.0f, true, 20.0f, 1.0f},
};

constexpr int kRows = static_cast<int>(std::size(kPresets));

std::array<Settings, kRows> MakeSettings()
{
    std::array<Settings, kRows> all;
    for (int i = 0; i < kRows; ++i) {
        const FactoryPreset& p = kPresets[i];
        Settings& s = all[i];
        s = DefaultSettings();
        if (i == 0)
            continue; // its early reflections keep the decay the engine was built with
        s = RoomSettings({p.size, p.time, p.damp, p.inputBw, p.early, p.tail, p.smallRooms});
        // A control left neutral keeps its default to the bit, so that a
        // preset without the mix sounds and saves as before it.
        const std::pair<int, float> mix[] = {
            {kPredelay, p.predelayMs}, {kWidth, p.widthPercent}, {kLowCut, p.lowCutHz}, {kHighCut, p.highCutHz}};
        for (const auto& [index, shown] : mix)
            if (shown != DefaultShown(index))
                s.values[index] = NormalizedValue(index, shown);
        // The dense voice's controls act on it alone; the neutral bass decay
        // is the default's own value, not one rounded back from 1.
        if (p.dense) {
            s.values[kDense] = 1.0f;
            s.values[kModulation] = NormalizedValue(kModulation, p.modulationPercent);
            if (p.bassDecay != 1.0f)
                s.values[kBassDecay] = NormalizedValue(kBassDecay, p.bassDecay);
        }
    }
    return all;
}

} // namespace

const int kNumFactoryPresets = kRows;

Settings RoomSettings(const ShownRoom& room)
{
    Settings settings = DefaultSettings();
    settings.values[kRoomSize] = NormalizedValue(kRoomSize, room.size);
    settings.values[kReverbTime] = NormalizedValue(kReverbTime, room.time);
    settings.values[kDamping] = NormalizedValue(kDamping, room.damp);
    settings.values[kInputBandwidth] = NormalizedValue(kInputBandwidth, room.inputBw);
    settings.values[kEarlyLevel] = NormalizedValue(kEarlyLevel, room.early);
    settings.values[kTailLevel] = NormalizedValue(kTailLevel, room.tail);
    settings.values[kSmallRooms] = room.smallRooms ? 1.0f : 0.0f;
    settings.tapDecayTime = settings.values[kReverbTime];
    return settings;
}

const FactoryPreset& FactoryPresetAt(int index)
{
    return kPresets[index];
}

namespace {

constexpr std::string_view kGroupEnd = ": ";

// A name's group and title, as the header says.
std::pair<std::string_view, std::string_view> NameParts(int index)
{
    const std::string_view name = kPresets[index].name;
    const std::size_t end = name.find(kGroupEnd);
    if (end == std::string_view::npos)
        return {std::string_view(), name};
    return {name.substr(0, end), name.substr(end + kGroupEnd.size())};
}

} // namespace

std::string_view FactoryPresetGroup(int index)
{
    return NameParts(index).first;
}

std::string_view FactoryPresetTitle(int index)
{
    return NameParts(index).second;
}

int FindFactoryPreset(std::string_view name)
{
    for (int i = 0; i < kNumFactoryPresets; ++i)
        if (SameIgnoringCase(kPresets[i].name, name) || SameIgnoringCase(FactoryPresetTitle(i), name))
            return i;
    return -1;
}

const Settings& FactoryPresetSettings(int index)
{
    static const std::array<Settings, kRows> all = MakeSettings();
    return all[index];
}

namespace {

// The presets as an instance's programs: fixed, so no name changes and no
// state needs to carry them; the state names the current one.
class FactoryPresetList final : public ProgramSource {
public:
    int Count() const override { return kNumFactoryPresets; }

    void ApplyPreset(int preset, SettingsHandoff& settings) override { Select(preset, settings); }

    void Rename(const char*) override {}

    // The one state of these programs, whatever the scope asked.
    void Save(StateScope, StateImage& image) const override
    {
        image.scope = StateScope::kFactory;
        image.currentProgram = Current();
    }

    // This state, or the designed bank's, as these formats saved it before
    // they had presets, whose current program is a preset's place too. A
    // program's state names no program.
    bool Load(const StateImage& image, StateScope) override
    {
        if (image.scope != StateScope::kProgram && IsFactoryPreset(image.currentProgram))
            MakeCurrent(image.currentProgram);
        return true;
    }

private:
    void Recall(int program, SettingsHandoff& settings) override
    {
        PutInForce(FactoryPresetSettings(program), settings);
    }

    void CopyName(int program, char* name) const override { CopyTitle(program, name); }

    void CopyTitle(int program, char* text) const override
    {
        std::snprintf(text, kMaxProgramName + 1, "%s", kPresets[program].name);
    }
};

} // namespace

std::unique_ptr<ProgramSource> MakeFactoryPresetList()
{
    return std::make_unique<FactoryPresetList>();
}

} // namespace corvalen
