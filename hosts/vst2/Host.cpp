#include "hosts/vst2/Host.h"

#include <algorithm>
#include <cstring>

namespace vst2 {

VstIntPtr VSTCALLBACK hostCallback(AEffect* effect, VstInt32 opcode, VstInt32, VstIntPtr, void*, float)
{
    // A module may call before its record reaches us (inside the entry).
    // Until start() sets the record's user field, a module leaves it null,
    // and the answers are the defaults.
    const Effect* owner = effect ? static_cast<const Effect*>(effect->user) : nullptr;
    switch (opcode) {
    case audioMasterVersion:
        return 2400;
    case audioMasterGetSampleRate:
        return static_cast<VstIntPtr>(owner ? owner->sampleRate() : 44100.0f);
    case audioMasterGetBlockSize:
        return owner ? owner->blockSize() : 512;
    default:
        return 0;
    }
}

Effect::Effect(const std::string& path, HostCallback callback)
    : module_(std::make_unique<Module>(path))
{
    start(module_->entry(), callback);
}

Effect::Effect(EntryProc entry, HostCallback callback)
{
    start(entry, callback);
}

void Effect::start(EntryProc entry, HostCallback callback)
{
    effect_ = entry(callback);
    if (!valid())
        return;
    effect_->user = this;
    // Modules built on some frameworks create their processor only here.
    dispatch(effOpen);
}

Effect::~Effect()
{
    close();
}

void Effect::close()
{
    if (valid())
        effect_->dispatcher(effect_, effClose, 0, 0, nullptr, 0.0f);
    effect_ = nullptr;
}

VstIntPtr Effect::dispatch(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    return effect_->dispatcher(effect_, opcode, index, value, ptr, opt);
}

Text Effect::text(VstInt32 opcode, VstInt32 index)
{
    unsigned char buffer[kGuardedSize];
    std::memset(buffer, kGuardByte, sizeof buffer);
    Text answer;
    answer.result = dispatch(opcode, index, 0, buffer);
    int written = kGuardedSize;
    while (written > 0 && buffer[written - 1] == kGuardByte)
        --written;
    const char* chars = reinterpret_cast<const char*>(buffer);
    const void* end = std::memchr(chars, 0, written);
    answer.written = written;
    answer.terminated = end != nullptr;
    answer.text.assign(chars, end ? static_cast<const char*>(end) - chars : written);
    return answer;
}

void Effect::setSampleRate(float rate)
{
    sampleRate_ = rate;
    dispatch(effSetSampleRate, 0, 0, nullptr, rate);
}

void Effect::setBlockSize(VstInt32 frames)
{
    blockSize_ = frames;
    dispatch(effSetBlockSize, 0, frames);
}

void Effect::setProgramName(const std::string& name)
{
    // The module may read past a short name's terminator into a buffer of the
    // host's usual size, so hand it at least that much.
    std::string copy = name;
    copy.resize(std::max<std::size_t>(copy.size(), kVstMaxProgNameLen) + 1, '\0');
    dispatch(effSetProgramName, 0, 0, copy.data());
}

void Effect::processReplacing(float** inputs, float** outputs, VstInt32 frames)
{
    if (effect_->processReplacing)
        effect_->processReplacing(effect_, inputs, outputs, frames);
}

void Effect::process(float** inputs, float** outputs, VstInt32 frames)
{
    if (effect_->process)
        effect_->process(effect_, inputs, outputs, frames);
}

std::vector<std::uint8_t> Effect::chunk(bool isPreset)
{
    void* data = nullptr;
    const VstIntPtr size = dispatch(effGetChunk, isPreset ? 1 : 0, 0, &data);
    if (size <= 0 || !data)
        return {};
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    return std::vector<std::uint8_t>(bytes, bytes + size);
}

VstIntPtr Effect::setChunk(std::vector<std::uint8_t> data, bool isPreset)
{
    // The host's own copy, as hosts hand over what they read from a file.
    return dispatch(effSetChunk, isPreset ? 1 : 0, static_cast<VstIntPtr>(data.size()), data.empty() ? nullptr : data.data());
}

} // namespace vst2
