// A VST 2 module that stands between a host and the Corvalen module and
// writes down every call the host makes, in order, with the thread it came
// from: what a host really does on insert, save and reopen is then on record
// instead of guessed. The wrapped module is CORVALEN_MODULE (built in), the
// log the file named by CORVALEN_CALL_LOG (no log when unset).
//
// The host sees the wrapped module's record and flags unchanged; the module
// sees this file as its host, which hands every callback on to the real host
// with the host's own record.

#include "vst2/AEffect.h"

#include <dlfcn.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using namespace vst2;

struct Wrapped {
    AEffect outer{};       // the record the host holds
    AEffect* inner = nullptr;
    HostCallback host = nullptr;
};

std::mutex logLock;
std::FILE* logFile = nullptr;
std::vector<std::thread::id> threads; // the first seen is thread 0
int pendingProcessFrames = 0;         // consecutive blocks, written as one line
int pendingProcessBlocks = 0;
int pendingProcessThread = -1;

int ThreadNumber()
{
    const auto self = std::this_thread::get_id();
    for (std::size_t i = 0; i < threads.size(); ++i)
        if (threads[i] == self)
            return static_cast<int>(i);
    threads.push_back(self);
    return static_cast<int>(threads.size()) - 1;
}

void FlushProcess()
{
    if (pendingProcessBlocks > 0 && logFile)
        std::fprintf(logFile, "t%d processReplacing blocks=%d frames=%d\n", pendingProcessThread, pendingProcessBlocks,
            pendingProcessFrames);
    pendingProcessBlocks = 0;
    pendingProcessFrames = 0;
}

void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Log(const char* format, ...)
{
    std::lock_guard<std::mutex> hold(logLock);
    if (!logFile)
        return;
    FlushProcess();
    std::fprintf(logFile, "t%d ", ThreadNumber());
    va_list args;
    va_start(args, format);
    std::vfprintf(logFile, format, args);
    va_end(args);
    std::fputc('\n', logFile);
    std::fflush(logFile);
}

const char* OpcodeName(VstInt32 opcode)
{
    switch (opcode) {
    case effOpen: return "effOpen";
    case effClose: return "effClose";
    case effSetProgram: return "effSetProgram";
    case effGetProgram: return "effGetProgram";
    case effSetProgramName: return "effSetProgramName";
    case effGetProgramName: return "effGetProgramName";
    case effGetParamLabel: return "effGetParamLabel";
    case effGetParamDisplay: return "effGetParamDisplay";
    case effGetParamName: return "effGetParamName";
    case effSetSampleRate: return "effSetSampleRate";
    case effSetBlockSize: return "effSetBlockSize";
    case effMainsChanged: return "effMainsChanged";
    case effGetChunk: return "effGetChunk";
    case effSetChunk: return "effSetChunk";
    case effCanBeAutomated: return "effCanBeAutomated";
    case effGetProgramNameIndexed: return "effGetProgramNameIndexed";
    case effGetPlugCategory: return "effGetPlugCategory";
    case effSetBypass: return "effSetBypass";
    case effGetEffectName: return "effGetEffectName";
    case effGetVendorString: return "effGetVendorString";
    case effGetProductString: return "effGetProductString";
    case effGetVendorVersion: return "effGetVendorVersion";
    case effCanDo: return "effCanDo";
    case effGetTailSize: return "effGetTailSize";
    case effGetParameterProperties: return "effGetParameterProperties";
    case effGetVstVersion: return "effGetVstVersion";
    case effStartProcess: return "effStartProcess";
    case effStopProcess: return "effStopProcess";
    default: return nullptr;
    }
}

// A 32-bit FNV-1a of a chunk, to tell chunks apart in the log.
std::uint32_t Digest(const void* data, std::size_t size)
{
    std::uint32_t hash = 2166136261u;
    for (std::size_t i = 0; i < size; ++i)
        hash = (hash ^ static_cast<const unsigned char*>(data)[i]) * 16777619u;
    return hash;
}

Wrapped* Of(AEffect* outer)
{
    return static_cast<Wrapped*>(outer->object);
}

VstIntPtr VSTCALLBACK Dispatch(AEffect* outer, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    Wrapped* w = Of(outer);
    const char* name = OpcodeName(opcode);
    char label[32];
    if (!name) {
        std::snprintf(label, sizeof label, "opcode%d", opcode);
        name = label;
    }
    // The chunk a host hands over is read before the call, which may keep it.
    if (opcode == effSetChunk)
        Log("%s index=%d size=%ld digest=%08x", name, index, static_cast<long>(value), Digest(ptr, static_cast<std::size_t>(value)));
    const VstIntPtr result = w->inner->dispatcher(w->inner, opcode, index, value, ptr, opt);
    switch (opcode) {
    case effSetChunk:
        Log("  -> %ld", static_cast<long>(result));
        break;
    case effGetChunk: {
        void* data = ptr ? *static_cast<void**>(ptr) : nullptr;
        Log("%s index=%d -> size=%ld digest=%08x", name, index, static_cast<long>(result),
            data ? Digest(data, static_cast<std::size_t>(result)) : 0u);
        break;
    }
    case effGetProgramName:
    case effGetProgramNameIndexed:
    case effGetParamName:
    case effGetParamLabel:
    case effGetParamDisplay:
    case effGetEffectName:
    case effGetProductString:
    case effGetVendorString:
        Log("%s index=%d -> %ld \"%s\"", name, index, static_cast<long>(result), ptr ? static_cast<const char*>(ptr) : "");
        break;
    case effCanDo:
        Log("%s \"%s\" -> %ld", name, ptr ? static_cast<const char*>(ptr) : "", static_cast<long>(result));
        break;
    case effSetSampleRate:
        Log("%s %g", name, opt);
        break;
    case effEditIdle:
        break; // many a second from a GUI, and nothing to learn
    default:
        Log("%s index=%d value=%ld -> %ld", name, index, static_cast<long>(value), static_cast<long>(result));
    }
    if (opcode == effClose) {
        // The module is gone; the record the host still holds must not be used.
        delete w;
    }
    return result;
}

void VSTCALLBACK SetParameter(AEffect* outer, VstInt32 index, float value)
{
    Wrapped* w = Of(outer);
    const float before = w->inner->getParameter(w->inner, index);
    w->inner->setParameter(w->inner, index, value);
    Log("setParameter %d %.9g (was %.9g)", index, value, before);
}

float VSTCALLBACK GetParameter(AEffect* outer, VstInt32 index)
{
    Wrapped* w = Of(outer);
    return w->inner->getParameter(w->inner, index);
}

void VSTCALLBACK ProcessReplacing(AEffect* outer, float** inputs, float** outputs, VstInt32 frames)
{
    Wrapped* w = Of(outer);
    w->inner->processReplacing(w->inner, inputs, outputs, frames);
    std::lock_guard<std::mutex> hold(logLock);
    const int thread = ThreadNumber();
    if (pendingProcessBlocks > 0 && pendingProcessThread != thread)
        FlushProcess();
    pendingProcessThread = thread;
    ++pendingProcessBlocks;
    pendingProcessFrames += frames;
}

// The module's callbacks reach the host with the host's record.
thread_local HostCallback constructingHost = nullptr;

VstIntPtr VSTCALLBACK FromModule(AEffect* inner, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    Wrapped* w = inner && inner->user ? static_cast<Wrapped*>(inner->user) : nullptr;
    HostCallback host = w ? w->host : constructingHost;
    if (opcode == audioMasterAutomate)
        Log("audioMasterAutomate %d %.9g", index, opt);
    return host ? host(w ? &w->outer : nullptr, opcode, index, value, ptr, opt) : 0;
}

} // namespace

extern "C" __attribute__((visibility("default"))) AEffect* VSTPluginMain(HostCallback host)
{
    {
        std::lock_guard<std::mutex> hold(logLock);
        if (!logFile)
            if (const char* path = std::getenv("CORVALEN_CALL_LOG"))
                logFile = std::fopen(path, "a");
    }
    void* module = dlopen(CORVALEN_MODULE, RTLD_NOW | RTLD_LOCAL);
    if (!module)
        return nullptr;
    auto entry = reinterpret_cast<AEffect* (*)(HostCallback)>(dlsym(module, "VSTPluginMain"));
    if (!entry)
        return nullptr;
    constructingHost = host;
    AEffect* inner = entry(FromModule);
    constructingHost = nullptr;
    if (!inner)
        return nullptr;
    auto* w = new Wrapped;
    w->inner = inner;
    w->host = host;
    w->outer = *inner;
    w->outer.dispatcher = Dispatch;
    w->outer.setParameter = SetParameter;
    w->outer.getParameter = GetParameter;
    w->outer.processReplacing = ProcessReplacing;
    w->outer.processDoubleReplacing = nullptr;
    w->outer.flags &= ~effFlagsCanDoubleReplacing;
    w->outer.process = nullptr;
    w->outer.object = w;
    w->outer.user = nullptr;
    inner->user = w;
    Log("VSTPluginMain -> flags=0x%x programs=%d parameters=%d", inner->flags, inner->numPrograms, inner->numParams);
    return &w->outer;
}
