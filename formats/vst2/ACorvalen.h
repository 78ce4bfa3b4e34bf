#pragma once

#include "vst2/AudioEffectX.h"
#include "core/Identity.h"
#include "core/PluginCore.h"

#include <cstdint>

namespace corvalen {

// The VST 2 face of the plug-in core: identity and capabilities for the
// host, and every other call handed to the core as it comes.
class ACorvalen : public vst2::AudioEffectX {
public:
    static constexpr int kUniqueID = CORVALEN_UNIQUE_ID;

    // The VST 2 interface offers no dense controls, so its engine carries the
    // design's voice alone; a program that links the plug-in in and reaches
    // the core past that interface may ask for both.
    explicit ACorvalen(vst2::HostCallback audioMaster, Voices voices = Voices::kDesign);

    void resume() override;
    void processReplacing(float** inputs, float** outputs, vst2::VstInt32 sampleFrames) override;

    void setParameter(vst2::VstInt32 index, float value) override;
    float getParameter(vst2::VstInt32 index) override;
    void getParameterName(vst2::VstInt32 index, char* text) override;
    void getParameterLabel(vst2::VstInt32 index, char* text) override;
    void getParameterDisplay(vst2::VstInt32 index, char* text) override;

    void setProgram(vst2::VstInt32 program) override;
    vst2::VstInt32 getProgram() override;
    void setProgramName(char* name) override;
    void getProgramName(char* name) override;
    bool getProgramNameIndexed(vst2::VstInt32 category, vst2::VstInt32 index, char* text) override;

    vst2::VstInt32 getChunk(void** data, bool isPreset) override;
    vst2::VstInt32 setChunk(void* data, vst2::VstInt32 byteSize, bool isPreset) override;

    bool getEffectName(char* name) override;
    bool getProductString(char* text) override;
    bool getVendorString(char* text) override;
    vst2::VstInt32 getVendorVersion() override { return CORVALEN_VST2_VENDOR_VERSION; }
    vst2::VstInt32 getPlugCategory() override { return vst2::kPlugCategEffect; }

    PluginCore core;

private:
    // What getChunk hands the host; it stays valid until the next call.
    std::uint8_t chunk_[kMaxStateSize] = {};
};

} // namespace corvalen
