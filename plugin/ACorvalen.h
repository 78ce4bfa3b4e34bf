#pragma once

#include "AudioEffectX.h"
#include "Corvalen.h"
#include "ProgramEntry.h"

#include <cstdint>
#include <limits>
#include <memory>

namespace corvalen {

// The plug-in instance: identity and capabilities for the host, audio and
// parameter calls forwarded to the engine, and the bank of programs.
class ACorvalen : public vst2::AudioEffectX {
public:
    static constexpr int kNumPrograms = 16;
    static constexpr int kUniqueID = 0x61736461; // 'asda'
    // Rates the engine is rebuilt for; anything else keeps the running engine.
    static constexpr std::int32_t kMinRate = 8000;
    static constexpr std::int32_t kMaxRate = 384000;

    explicit ACorvalen(vst2::HostCallback audioMaster);
    ~ACorvalen() override = default;

    void resume() override;
    void processReplacing(float** inputs, float** outputs, vst2::VstInt32 sampleFrames) override;

    void setParameter(vst2::VstInt32 index, float value) override;
    float getParameter(vst2::VstInt32 index) override;
    void getParameterName(vst2::VstInt32 index, char* text) override;
    void getParameterLabel(vst2::VstInt32 index, char* text) override;
    void getParameterDisplay(vst2::VstInt32 index, char* text) override;

    void setProgram(vst2::VstInt32 program) override;
    vst2::VstInt32 getProgram() override { return currentProgram; }
    void setProgramName(char* name) override;
    void getProgramName(char* name) override;

    bool getEffectName(char* name) override;
    bool getProductString(char* text) override;
    bool getVendorString(char* text) override;
    vst2::VstInt32 getVendorVersion() override { return 8008; }
    vst2::VstInt32 getPlugCategory() override { return vst2::kPlugCategEffect; }

    // Declared in this order so that the bank is freed before the engine.
    vst2::VstInt32 currentProgram = 0;
    std::int32_t engineRate = 44100;
    std::unique_ptr<Corvalen> engine;
    std::unique_ptr<ProgramEntry[]> programs;

private:
    void RebuildEngine(std::int32_t rate);

    // The reverb time in force at the last room-size change, which the tap
    // gains were computed with; NaN for the engine constructor's decay. A
    // rebuilt engine needs it to sound the same.
    float tapDecayTime = std::numeric_limits<float>::quiet_NaN();
};

} // namespace corvalen
