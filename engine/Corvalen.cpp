#include "engine/Corvalen.h"

#include "engine/FpMode.h"
#include "engine/Parameters.h"
#include "engine/PortableMath.h"
#include "engine/Stages.h"
#include "engine/TuningMath.h"

#include <algorithm>

namespace corvalen {
namespace {

constexpr float kBuiltReverbTime = 60.0f;
constexpr std::int32_t kFdnHeadroom = 1000;
constexpr std::int32_t kMinTapLineSize = 44000;

std::int32_t Truncate(double value) { return static_cast<std::int32_t>(value); }

// The diffusers: a layout of 1341 samples, the input diffuser's 210 and
// then each output chain's three, placed by two offsets of its own, scaled
// to the shortest feedback line.
constexpr std::int32_t kLayout = 1341, kInputLength = 210;

float DiffuserRatio(std::int32_t shortestLine)
{
    return static_cast<float>(shortestLine / static_cast<double>(kLayout));
}

std::int32_t DiffuserLength(std::int32_t layout, float ratio)
{
    return Truncate(layout * static_cast<double>(ratio));
}

// A smoothing of 40 ms: long enough that a crossfade between two reads of a
// line is heard as a change of room rather than a click, short enough
// that a knob still answers at once.
std::int32_t SmoothingLength(std::int32_t sampleRate)
{
    return std::max<std::int32_t>(1, sampleRate / 25);
}

} // namespace

double Corvalen::BuiltDecayFactor(std::int32_t sampleRate)
{
    // Construction keeps a whole number of samples and the full double;
    // the tuning operations do neither (see SetReverbTime).
    const std::int32_t decaySamples = Truncate(static_cast<double>(sampleRate) * kBuiltReverbTime);
    return Pow(static_cast<double>(kSixtyDecibelsDown), 1.0 / decaySamples);
}

std::int32_t Corvalen::TapLineSize(std::int32_t sampleRate)
{
    // Tap lengths grow with the room, so the largest room gives the
    // longest. Up to about 121.7 kHz that fits in 44000 slots, the size
    // the reverb always had, so ordinary rates sound as they always did.
    const float largest = static_cast<float>(LargestDelayProduct(kMaxRoomSize, sampleRate));
    return std::max(kMinTapLineSize, TuningTapLength(largest, 0));
}

Corvalen::Corvalen(std::int32_t sampleRate, Motion motion, Voices voices)
    : sampleRate(sampleRate),
      inputBandwidth(0.3f),
      dryGain(0.7f),
      wetGain(0.7f),
      tailGain(0.75f),
      earlyGain(0.05f),
      maxRoomSize(kMaxRoomSize),
      roomSize(100.0f),
      reverbTime(kBuiltReverbTime),
      fdnDamping(0.6f),
      stages(BestStages()),
      motion(motion),
      smoothingFrames(SmoothingLength(sampleRate))
{
    const bool smooths = motion == Motion::kSmooth;
    const TuningFpMode mode;
    sixtyDecibelsLog = LogarithmOf(static_cast<double>(kSixtyDecibelsDown));
    decayLogs[0] = decayLogs[1] = sixtyDecibelsLog;
    maxDelay = static_cast<float>(static_cast<double>(sampleRate) * maxRoomSize / kSpeedOfSound);
    largestDelay = static_cast<float>(static_cast<double>(sampleRate) * roomSize / kSpeedOfSound);

    inputDamper = std::make_unique<Damper>(static_cast<float>(1.0 - inputBandwidth));

    const std::int32_t fdnSize = Truncate(maxDelay) + kFdnHeadroom;
    for (auto& line : fdnDelays)
        line = std::make_unique<DelayLine>(fdnSize);
    for (auto& damper : fdnDampers)
        damper = std::make_unique<Damper>(fdnDamping);

    alpha = BuiltDecayFactor(sampleRate);

    for (int j = 0; j < 4; ++j)
        fdnLengths[j] = Truncate(static_cast<float>(largestDelay * kLineRatios[j]));
    UpdateFdnGains();

    // The diffusers are built for the shortest line of the constructor's
    // room and keep those sizes whatever the room becomes; only small rooms
    // (SetSmallRooms) shorten them within that.
    const float ratio = DiffuserRatio(fdnLengths[3]);
    const float spread = 50.0f;
    const float spread2 = 3.0f * spread;
    const auto chainLengths = [&](float ma, float mb, std::int32_t out[3]) {
        const std::int32_t a = Truncate(spread * ma);
        const std::int32_t b = Truncate(spread2 * mb);
        const std::int32_t c = kInputLength + 159 + a;
        const std::int32_t d = kInputLength + 159 + 562 + b;
        out[0] = c - kInputLength;
        out[1] = d - c;
        out[2] = kLayout - d;
    };
    std::int32_t left[3];
    std::int32_t right[3];
    chainLengths(0.125541f, 0.854046f, left);
    chainLengths(-0.568366f, -0.126815f, right);
    diffuserLayout[0] = kInputLength;
    for (int j = 0; j < 3; ++j) {
        diffuserLayout[1 + j] = left[j];
        diffuserLayout[4 + j] = right[j];
    }
    // The input diffuser and each chain's first diffuse at 0.75, the rest
    // of each chain at 0.625.
    const float chainCoefficients[3] = {0.75f, 0.625f, 0.625f};
    inputDiffuser = std::make_unique<Diffuser>(DiffuserLength(diffuserLayout[0], ratio), 0.75f, smooths);
    for (int j = 0; j < 3; ++j)
        leftChain[j] = std::make_unique<Diffuser>(DiffuserLength(left[j], ratio), chainCoefficients[j], smooths);
    for (int j = 0; j < 3; ++j)
        rightChain[j] = std::make_unique<Diffuser>(DiffuserLength(right[j], ratio), chainCoefficients[j], smooths);
    for (int j = 0; j < 7; ++j)
        diffuserLengths[j] = DiffuserAt(j).Size();

    tapDelay = std::make_unique<DelayLine>(TapLineSize(sampleRate));
    for (int j = 0; j < 4; ++j) {
        tapLengths[j] = Truncate(kTapOffset + kTapRatios[j] * largestDelay);
        tapGains[j] = static_cast<float>(Pow(alpha, tapLengths[j]));
    }
    if (voices == Voices::kDesignAndDense)
        denseVoice = std::make_unique<DenseVoice>(sampleRate, maxRoomSize);
    BuildLineModulation();
}

Diffuser& Corvalen::DiffuserAt(int j) const
{
    return j == 0 ? *inputDiffuser : j < 4 ? *leftChain[j - 1] : *rightChain[j - 4];
}

void Corvalen::SetSmallRooms(bool on)
{
    smallRooms = on;
    FitDiffusers();
}

void Corvalen::FitDiffusers()
{
    const float ratio = DiffuserRatio(fdnLengths[3]);
    for (int j = 0; j < 7; ++j) {
        Diffuser& diffuser = DiffuserAt(j);
        const std::int32_t length = smallRooms ? DiffuserLength(diffuserLayout[j], ratio) : diffuser.Size();
        diffuserLengths[j] = std::clamp(length, std::int32_t{1}, diffuser.Size());
        // A playing smooth engine smooths to the new lengths instead.
        if (motion == Motion::kExact || !playing)
            diffuser.Fit(diffuserLengths[j]);
    }
}

void Corvalen::Flush()
{
    SilenceDesign();
    if (denseVoice)
        denseVoice->Flush();
    denseRunning = denseOn;
    voiceFadeFrames = 0;
    voicesPlayed = false;
}

void Corvalen::SilenceDesign()
{
    if (smoothedFrames > 0)
        EndSmoothing();
    playing = false;
    inputDamper->Zero();
    inputDiffuser->Zero();
    for (int j = 0; j < 4; ++j) {
        fdnDelays[j]->Zero();
        fdnDampers[j]->Zero();
    }
    for (int j = 0; j < 3; ++j) {
        leftChain[j]->Zero();
        rightChain[j]->Zero();
    }
    tapDelay->Zero();
    lineModulation.Reset();
}

void Corvalen::Clear()
{
    for (int j = 0; j < 4; ++j)
        for (std::int32_t n = 0; n < fdnLengths[j]; ++n)
            fdnDelays[j]->Write(0.0f);
}

Inspection Corvalen::Inspect() const
{
    Inspection view{};
    view.sampleRate = sampleRate;
    view.roomSize = roomSize;
    view.reverbTime = reverbTime;
    view.damping = fdnDamping;
    view.inputBandwidth = inputBandwidth;
    view.maxDelay = maxDelay;
    view.largestDelay = largestDelay;
    view.alpha = alpha;
    view.tuned = Tuned();
    const auto damper = [](const Damper& d) { return Element{{&d.state, 1, 0}, d.coefficient}; };
    view.inputDamper = damper(*inputDamper);
    view.inputDiffuser = inputDiffuser->View();
    view.tapLine = tapDelay->View();
    for (int j = 0; j < 4; ++j) {
        view.lines[j] = fdnDelays[j]->View();
        view.lineDampers[j] = damper(*fdnDampers[j]);
    }
    for (int j = 0; j < 3; ++j) {
        view.leftChain[j] = leftChain[j]->View();
        view.rightChain[j] = rightChain[j]->View();
    }
    return view;
}

} // namespace corvalen
