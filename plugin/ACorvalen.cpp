#include "ACorvalen.h"

#include "BoundedText.h"

#include <cmath>
#include <limits>

namespace corvalen {

ACorvalen::ACorvalen(vst2::HostCallback audioMaster)
    : AudioEffectX(audioMaster, kNumPrograms, Corvalen::kNumParameters)
{
    setNumInputs(2);
    setNumOutputs(2);
    setUniqueID(kUniqueID);
    canProcessReplacing(true);
    canMono(true);
    engine = std::make_unique<Corvalen>(engineRate);
    programs = std::make_unique<ProgramEntry[]>(kNumPrograms);
    setProgram(0);
    // Program 0's room took the decay the engine was built with, which no
    // reverb-time value gives.
    tapDecayTime = std::numeric_limits<float>::quiet_NaN();
}

void ACorvalen::resume()
{
    const float hostRate = getSampleRate();
    // Compared as a float before the conversion: NaN fails both tests, and an
    // infinite or huge rate never reaches the integer cast.
    if (hostRate >= kMinRate && hostRate < kMaxRate + 1) {
        const auto rate = static_cast<std::int32_t>(hostRate);
        if (rate != engineRate)
            RebuildEngine(rate);
    }
    // Switching the effect on starts from silence, not from an old tail.
    engine->Flush();
    AudioEffectX::resume();
}

void ACorvalen::RebuildEngine(std::int32_t rate)
{
    std::unique_ptr<Corvalen> fresh;
    try {
        fresh = std::make_unique<Corvalen>(rate);
    } catch (...) {
        return; // the running engine is still whole and in use
    }
    float values[Corvalen::kNumParameters];
    for (int i = 0; i < Corvalen::kNumParameters; ++i)
        values[i] = engine->GetParameterValue(i);
    // The running engine's tap gains carry the decay that was in force when
    // its room was last set; the new one gets the same before its room is
    // set, or keeps its constructor's where the old one had that.
    const float taps = tapDecayTime;
    if (!std::isnan(taps))
        fresh->SetParameterValue(1, taps);
    engine = std::move(fresh);
    for (int i = 0; i < Corvalen::kNumParameters; ++i)
        setParameter(i, values[i]);
    tapDecayTime = taps; // the replay set the room again, but with this decay
    engineRate = rate;
}

void ACorvalen::processReplacing(float** inputs, float** outputs, vst2::VstInt32 sampleFrames)
{
    engine->PerformDSPLoop(inputs[0], inputs[1], outputs[0], outputs[1], sampleFrames);
}

void ACorvalen::setParameter(vst2::VstInt32 index, float value)
{
    engine->SetParameterValue(index, value);
    if (index == 0)
        tapDecayTime = engine->GetParameterValue(1);
}

float ACorvalen::getParameter(vst2::VstInt32 index)
{
    return engine->GetParameterValue(index);
}

void ACorvalen::getParameterName(vst2::VstInt32 index, char* text)
{
    CopyBounded(text, engine->GetParameterName(index), vst2::kVstMaxParamStrLen);
}

void ACorvalen::getParameterLabel(vst2::VstInt32 index, char* text)
{
    CopyBounded(text, engine->GetParameterLabel(index), vst2::kVstMaxParamStrLen);
}

void ACorvalen::getParameterDisplay(vst2::VstInt32 index, char* text)
{
    engine->GetParameterDisplay(index, text);
}

bool ACorvalen::getEffectName(char* name)
{
    CopyBounded(name, "Corvalen VST", vst2::kVstMaxEffectNameLen);
    return true;
}

bool ACorvalen::getProductString(char* text)
{
    CopyBounded(text, "Corvalen VST v0.1", vst2::kVstMaxProductStrLen);
    return true;
}

bool ACorvalen::getVendorString(char* text)
{
    CopyBounded(text, "Varnhold", vst2::kVstMaxVendorStrLen);
    return true;
}

} // namespace corvalen
