#pragma once

// The host side of VST 2, kept small: a callback that answers what a module
// asks while it starts and runs, and one effect instance driven through its
// AEffect record, the way a host drives it.
//
//   vst2::Effect fx("/usr/lib/vst/ZamVerb-vst.so");   // or Effect(entryFunction)
//   fx.setSampleRate(48000); fx.setBlockSize(256); fx.resume();
//   fx.processReplacing(inputs, outputs, 256);
//   std::string name = fx.paramName(0);                // bounded, guarded query
//
// The destructor closes the effect (effClose) and then unloads the module.

#include "vst2/AEffect.h"
#include "hosts/vst2/Module.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vst2 {

// Answers audioMasterVersion with 2400, audioMasterGetSampleRate and
// audioMasterGetBlockSize with the values last given to the Effect that owns
// the record (44100 and 512 before any), and everything else with 0.
VstIntPtr VSTCALLBACK hostCallback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt);

// What a text query left in a guarded buffer.
struct Text {
    std::string text;       // up to the first terminator within the bytes written
    int written = 0;        // bytes the module changed, counted from the start
    bool terminated = false; // a terminator lies within those bytes
    VstIntPtr result = 0;   // the dispatcher's answer
};

class Effect {
public:
    // Loads the module file, calls its entry and then effOpen, as hosts do;
    // throws std::runtime_error if the file cannot be loaded. A null answer
    // from the entry is not an error: record() is then null.
    explicit Effect(const std::string& path, HostCallback callback = hostCallback);
    // For a module linked into the program: the entry function itself.
    explicit Effect(EntryProc entry, HostCallback callback = hostCallback);
    ~Effect();
    Effect(const Effect&) = delete;
    Effect& operator=(const Effect&) = delete;

    AEffect* record() const { return effect_; }
    bool valid() const { return effect_ && effect_->magic == kEffectMagic; }
    // effClose; the record is gone afterwards and record() is null.
    void close();

    VstIntPtr dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr, float opt = 0.0f);
    // Runs a text query on a buffer of kGuardedSize bytes filled with kGuardByte.
    Text text(VstInt32 opcode, VstInt32 index = 0);
    static constexpr int kGuardedSize = 1024;
    static constexpr unsigned char kGuardByte = 0xA5;

    // effSetSampleRate and effSetBlockSize; the callback answers with these too.
    void setSampleRate(float rate);
    void setBlockSize(VstInt32 frames);
    float sampleRate() const { return sampleRate_; }
    VstInt32 blockSize() const { return blockSize_; }
    void resume() { dispatch(effMainsChanged, 0, 1); }
    void suspend() { dispatch(effMainsChanged, 0, 0); }

    void setProgram(VstInt32 program) { dispatch(effSetProgram, 0, program); }
    VstInt32 program() { return static_cast<VstInt32>(dispatch(effGetProgram)); }
    void setProgramName(const std::string& name);
    std::string programName() { return text(effGetProgramName).text; }
    // effGetProgramNameIndexed: any program's name without making it current.
    Text programNameIndexed(VstInt32 program) { return text(effGetProgramNameIndexed, program); }

    // The bank (isPreset false) or the current program as the effect saves
    // it, copied out; empty when it offers none.
    std::vector<std::uint8_t> chunk(bool isPreset = false);
    // effSetChunk: the effect's answer, 0 when it refused the chunk.
    VstIntPtr setChunk(std::vector<std::uint8_t> data, bool isPreset = false);

    void setParameter(VstInt32 index, float value) { effect_->setParameter(effect_, index, value); }
    float parameter(VstInt32 index) { return effect_->getParameter(effect_, index); }
    std::string paramName(VstInt32 index) { return text(effGetParamName, index).text; }
    std::string paramLabel(VstInt32 index) { return text(effGetParamLabel, index).text; }
    std::string paramDisplay(VstInt32 index) { return text(effGetParamDisplay, index).text; }

    std::string effectName() { return text(effGetEffectName).text; }
    std::string vendorString() { return text(effGetVendorString).text; }
    std::string productString() { return text(effGetProductString).text; }

    // Through the record's function pointers; a null pointer does nothing.
    void processReplacing(float** inputs, float** outputs, VstInt32 frames);
    void process(float** inputs, float** outputs, VstInt32 frames);

private:
    void start(EntryProc entry, HostCallback callback);

    std::unique_ptr<Module> module_; // declared first: unloaded after the close
    AEffect* effect_ = nullptr;
    float sampleRate_ = 44100.0f;
    VstInt32 blockSize_ = 512;
};

} // namespace vst2
