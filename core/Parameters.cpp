/*
 * Keeps the table of settings and turns a shown value back into a normalized one. ShownValue is
 * the forward mapping; NormalizedValue inverts it with a closed formula, then tests neighbouring
 * floats against ShownValue itself. Values for a host leave through HostValue and come back
 * through NormalizedIfChanged, and the two must agree for an echoed value to be recognised. The
 * neutral tests and DefaultSettings take their defaults from the same table, which is built on
 * first use and constant from then on.
 */
#include "core/Parameters.h"

#include "engine/FpMode.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cmath>

namespace corvalen {
namespace {

// The float nearest 2/3, which shows exactly 100 %.
constexpr float kNeutralWidth = 2.0f / 3.0f;
// The float nearest 1/3, which shows exactly 1 ×.
constexpr float kNeutralBassDecay = 1.0f / 3.0f;

// One of the engine's eight, with the engine's own name and label.
ParameterInfo Reverb(int index, const char* unit, const char* symbol, float defaultValue, float minShown, float maxShown)
{
    return {ParameterName(index), ParameterLabel(index), unit, symbol, defaultValue, minShown, maxShown, false};
}

const ParameterInfo* Table()
{
    // Parameter looks entries up by position, so their order must match the setting indices. Too
    // few entries would still compile and leave null strings at the end.
    static const ParameterInfo table[kNumSettings] = {
        Reverb(kRoomSize, "m", "size", 0.5f, 1.0f, kMaxRoomSize),
        Reverb(kReverbTime, "s", "time", 0.1f, kMinReverbTime, kMaxReverbTime),
        Reverb(kDamping, "%", "damp", 0.3f, 0.0f, 100.0f),
        Reverb(kInputBandwidth, "%", "input_bw", 0.7f, 0.0f, 100.0f),
        Reverb(kDryLevel, "dB", "dry", 0.9f, kMinLevelDb, 0.0f),
        Reverb(kWetLevel, "dB", "wet", 0.8f, kMinLevelDb, 0.0f),
        Reverb(kEarlyLevel, "dB", "early", 0.6f, kMinLevelDb, 0.0f),
        Reverb(kTailLevel, "dB", "tail", 1.0f, kMinLevelDb, 0.0f),
        {"Small rooms", "", "", "small_rooms", 0.0f, 0.0f, 1.0f, true},
        // The mix controls, each neutral at its default.
        {"Pre-delay", "ms", "ms", "predelay", 0.0f, 0.0f, kMaxPredelayMs, false},
        {"Width", "%", "%", "width", kNeutralWidth, 0.0f, kMaxWidthPercent, false},
        {"Low cut", "Hz", "Hz", "low_cut", 0.0f, kLowCutOffHz, kMaxLowCutHz, false},
        {"High cut", "Hz", "Hz", "high_cut", 1.0f, kMinHighCutHz, kHighCutOffHz, false},
        {"Balanced input", "", "", "balanced_input", 0.0f, 0.0f, 1.0f, true},
        // The dense voice's, neutral at their defaults too.
        {"Dense", "", "", "dense", 0.0f, 0.0f, 1.0f, true},
        {"Modulation", "%", "%", "modulation", 0.0f, 0.0f, 100.0f, false},
        {"Bass decay", "x", "×", "bass_decay", kNeutralBassDecay, kMinBassDecay, kMaxBassDecay, false},
    };
    return table;
}

const ParameterInfo kNoParameter = {"error", "error", "", "", 0.0f, 0.0f, 0.0f, false};

// The formula's inverse lands within a few floats of the answer; the search
// goes a little further so that a flat stretch of the curve cannot hide it.
constexpr int kSearchSteps = 64;

// The levels in dB take the default branch: kMinLevelDb gives 1 - 1 = 0, and 0 dB gives 1. The
// result is not clamped here; NormalizedValue does that.
double InverseEstimate(int index, double shown)
{
    switch (index) {
    case kRoomSize: return std::sqrt(shown / kMaxRoomSize);
    case kReverbTime: return std::sqrt((shown - kReverbTimeAtZero) / (kReverbTimeAtOne - kReverbTimeAtZero));
    case kDamping:
    case kInputBandwidth:
    case kModulation: return shown / 100.0;
    case kBassDecay: return (shown - kMinBassDecay) / (kMaxBassDecay - kMinBassDecay);
    case kPredelay: return shown / kMaxPredelayMs;
    case kWidth: return shown / kMaxWidthPercent;
    // Logarithmic in frequency: kLowCutOffHz gives log 1 = 0, kMaxLowCutHz gives 1, and their
    // geometric mean gives 0.5.
    case kLowCut: return std::log(shown / kLowCutOffHz) / std::log(double{kMaxLowCutHz} / kLowCutOffHz);
    case kHighCut: return std::log(shown / kMinHighCutHz) / std::log(double{kHighCutOffHz} / kMinHighCutHz);
    default: return 1.0 + shown / -kMinLevelDb;
    }
}

} // namespace

const ParameterInfo& Parameter(int index)
{
    return IsSetting(index) ? Table()[index] : kNoParameter;
}

float NormalizedValue(int index, double shown)
{
    if (!IsSetting(index))
        return 0.0f;
    const ParameterInfo& info = Parameter(index);
    if (info.isSwitch)
        return SwitchFor(shown);
    const TuningFpMode mode;
    // std::clamp would let NaN through, since its comparisons all come out false, so NaN becomes
    // the low end of the range first.
    shown = std::isnan(shown) ? info.minShown : std::clamp(shown, double{info.minShown}, double{info.maxShown});

    float best = std::clamp(static_cast<float>(InverseEstimate(index, shown)), 0.0f, 1.0f);
    double bestMiss = std::fabs(ShownValue(index, best) - shown);
    float up = best;
    float down = best;
    for (int step = 0; step < kSearchSteps && bestMiss > 0.0; ++step) {
        // Both targets lie outside 0 to 1, so a walk passes the end instead of stalling on it.
        // From best = 1, up leaves the range and is skipped while down goes on.
        up = std::nextafter(up, 2.0f);
        down = std::nextafter(down, -1.0f);
        for (const float candidate : {down, up}) {
            if (candidate < 0.0f || candidate > 1.0f)
                continue;
            const double miss = std::fabs(ShownValue(index, candidate) - shown);
            // The strict comparison leaves a tie with the candidate found first, the one closer to
            // the estimate.
            if (miss < bestMiss) {
                best = candidate;
                bestMiss = miss;
            }
        }
    }
    return best;
}

double DefaultShown(int index)
{
    return std::round(ShownValue(index, Parameter(index).defaultValue) * 1000.0) / 1000.0;
}

double HostValue(int index, float value)
{
    // IsSetting keeps an index out of range from matching the "error" entry's default of 0.
    return IsSetting(index) && value == Parameter(index).defaultValue ? DefaultShown(index) : ShownValue(index, value);
}

std::optional<float> NormalizedIfChanged(int index, float held, float shown)
{
    // HostValue is narrowed because the host's copy is a float: a double such as 33.333 would
    // never equal its own echo. NaN needs its own test, as it equals nothing and would otherwise
    // set the minimum.
    if (std::isnan(shown) || shown == static_cast<float>(HostValue(index, held)))
        return std::nullopt;
    return NormalizedValue(index, shown);
}

bool IsNeutral(int index, float value)
{
    // Comparing bits tells -0.0 from 0.0, which == would not, so a control holding -0.0 counts as
    // in use.
    return (IsMixSetting(index) || IsDenseSetting(index)) && std::bit_cast<std::uint32_t>(value) == std::bit_cast<std::uint32_t>(Parameter(index).defaultValue);
}

namespace {

bool AnyInUse(const float values[kNumSettings], int first, int end)
{
    for (int i = first; i < end; ++i)
        if (!IsNeutral(i, values[i]))
            return true;
    return false;
}

} // namespace

bool MixInUse(const float values[kNumSettings])
{
    return AnyInUse(values, kFirstMixSetting, kFirstDenseSetting);
}

bool DenseInUse(const float values[kNumSettings])
{
    return AnyInUse(values, kFirstDenseSetting, kNumSettings);
}

Settings DefaultSettings()
{
    Settings settings;
    for (int i = 0; i < kNumSettings; ++i)
        settings.values[i] = Parameter(i).defaultValue;
    return settings;
}

} // namespace corvalen
