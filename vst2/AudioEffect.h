#pragma once

// The plug-in side of VST 2: an effect object behind an AEffect record. The
// record's function pointers are static thunks that find the object again
// through AEffect::object; the dispatcher routes each opcode to a virtual
// whose default is the neutral answer hosts expect.

#include "vst2/AEffect.h"

namespace vst2 {

class AudioEffect {
public:
    AudioEffect(HostCallback audioMaster, VstInt32 numPrograms, VstInt32 numParams);
    virtual ~AudioEffect() = default;
    AudioEffect(const AudioEffect&) = delete;
    AudioEffect& operator=(const AudioEffect&) = delete;

    AEffect* getAeffect() { return &cEffect; }

    // Setup, called from the derived constructor.
    void setNumInputs(VstInt32 inputs) { cEffect.numInputs = inputs; }
    void setNumOutputs(VstInt32 outputs) { cEffect.numOutputs = outputs; }
    void setUniqueID(VstInt32 id) { cEffect.uniqueID = id; }
    void canProcessReplacing(bool state) { setFlag(effFlagsCanReplacing, state); }
    void canMono(bool state) { setFlag(effFlagsCanMono, state); }
    // The host saves and restores the effect's state as opaque chunks
    // (effGetChunk, effSetChunk) instead of its parameter values.
    void programsAreChunks(bool state) { setFlag(effFlagsProgramChunks, state); }

    float getSampleRate() const { return sampleRate; }
    VstInt32 getBlockSize() const { return blockSize; }

    virtual VstIntPtr dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt);

    virtual void open() {}
    virtual void close() {}
    virtual void suspend() {}
    virtual void resume() {}
    virtual void setSampleRate(float rate) { sampleRate = rate; }
    virtual void setBlockSize(VstInt32 frames) { blockSize = frames; }

    // The accumulating call that hosts stopped using long ago: leaves the
    // outputs as they are.
    virtual void process(float**, float**, VstInt32) {}
    virtual void processReplacing(float**, float**, VstInt32) {}
    virtual void setParameter(VstInt32, float) {}
    virtual float getParameter(VstInt32) { return 0.0f; }

    virtual void setProgram(VstInt32) {}
    virtual VstInt32 getProgram() { return 0; }
    virtual void setProgramName(char*) {}
    virtual void getProgramName(char* name) { *name = 0; }
    virtual void getParameterLabel(VstInt32, char* text) { *text = 0; }
    virtual void getParameterDisplay(VstInt32, char* text) { *text = 0; }
    virtual void getParameterName(VstInt32, char* text) { *text = 0; }

    // The bank (isPreset false) or the current program as a chunk: the size,
    // with *data pointing at memory the effect keeps until the next call.
    virtual VstInt32 getChunk(void**, bool) { return 0; }
    // 1 when the chunk was taken, 0 when it was refused.
    virtual VstInt32 setChunk(void*, VstInt32, bool) { return 0; }

protected:
    HostCallback audioMaster;
    AEffect cEffect{};
    float sampleRate = 44100.0f;
    VstInt32 blockSize = 1024;

private:
    void setFlag(VstInt32 flag, bool state);
};

} // namespace vst2
