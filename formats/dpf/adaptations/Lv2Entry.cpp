// The LV2 entry hosts call, in front of DPF's (built as dpf_lv2_descriptor,
// see Adaptations.cmake). DPF 1.6 refuses to start without the host's options,
// URID map and, once a plug-in has state, worker, although this plug-in
// needs none of them: no file-path state, no UI messages, any block size.
// So the description requires none of them (Lv2Description.cmake edits what
// DPF generates), and a host that lacks one gets a stand-in here: no options,
// a URID map of the module's own, a worker that is never called. lv2file
// (0.95) has no worker, and crashes on a plug-in that names one at all, so
// the worker is not even listed as optional. This goes once DPF starts
// without the features it does not use.
//
// A restore is checked here before DPF sees it (StateText.h): DPF applies
// each key as it retrieves it, and reads a value with strlen, past its end
// when a host hands one over without its terminator.

#undef lv2_descriptor
#include "src/lv2/atom.h"
#include "src/lv2/lv2.h"
#include "src/lv2/options.h"
#include "src/lv2/state.h"
#include "src/lv2/urid.h"
#include "src/lv2/worker.h"

#include "formats/dpf/StateText.h"

#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <string>
#include <vector>

extern "C" const LV2_Descriptor* dpf_lv2_descriptor(uint32_t index);

namespace {

LV2_Worker_Status NoWork(LV2_Worker_Schedule_Handle, uint32_t, const void*)
{
    return LV2_WORKER_ERR_UNKNOWN;
}

// For a host without a map: URIDs the module hands out itself, counted from
// 1. A host without one cannot save state either, so no URID leaves here.
LV2_URID OwnUrid(LV2_URID_Map_Handle, const char* uri)
{
    static std::mutex lock;
    static std::vector<std::string> uris;
    const std::lock_guard<std::mutex> hold(lock);
    for (std::size_t i = 0; i < uris.size(); ++i)
        if (uris[i] == uri)
            return static_cast<LV2_URID>(i + 1);
    uris.emplace_back(uri);
    return static_cast<LV2_URID>(uris.size());
}

LV2_Worker_Schedule gNoWorker = {nullptr, NoWork};
LV2_URID_Map gOwnMap = {nullptr, OwnUrid};
LV2_Options_Option gNoOptions[1] = {{LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr}};
const LV2_Feature gStandIns[] = {
    {LV2_OPTIONS__options, gNoOptions},
    {LV2_URID__map, &gOwnMap},
    {LV2_WORKER__schedule, &gNoWorker},
};

// The map each instance was given: the keys of its state are URIDs of it.
std::mutex gMapsLock;
std::map<LV2_Handle, const LV2_URID_Map*> gMaps;

const LV2_URID_Map* MapOf(LV2_Handle instance)
{
    const std::lock_guard<std::mutex> hold(gMapsLock);
    const auto at = gMaps.find(instance);
    return at == gMaps.end() ? nullptr : at->second;
}

LV2_Handle Instantiate(const LV2_Descriptor* descriptor, double rate, const char* bundle, const LV2_Feature* const* features)
{
    const LV2_Descriptor* dpf = dpf_lv2_descriptor(0);
    try {
        std::vector<const LV2_Feature*> all;
        for (std::size_t i = 0; features && features[i]; ++i)
            all.push_back(features[i]);
        const std::size_t offered = all.size();
        for (const LV2_Feature& standIn : gStandIns) {
            bool present = false;
            for (std::size_t i = 0; i < offered; ++i)
                present = present || std::strcmp(all[i]->URI, standIn.URI) == 0;
            if (!present)
                all.push_back(&standIn);
        }
        all.push_back(nullptr);
        const LV2_URID_Map* map = nullptr;
        for (std::size_t i = 0; all[i]; ++i)
            if (!map && std::strcmp(all[i]->URI, LV2_URID__map) == 0)
                map = static_cast<const LV2_URID_Map*>(all[i]->data);
        LV2_Handle instance = dpf->instantiate(descriptor, rate, bundle, all.data());
        if (instance) {
            try {
                const std::lock_guard<std::mutex> hold(gMapsLock);
                gMaps[instance] = map;
            } catch (...) {
                dpf->cleanup(instance);
                return nullptr;
            }
        }
        return instance;
    } catch (...) {
        return nullptr; // no exception unwinds into the host
    }
}

void Cleanup(LV2_Handle instance)
{
    {
        const std::lock_guard<std::mutex> hold(gMapsLock);
        gMaps.erase(instance);
    }
    dpf_lv2_descriptor(0)->cleanup(instance);
}

const LV2_State_Interface* DpfState()
{
    return static_cast<const LV2_State_Interface*>(dpf_lv2_descriptor(0)->extension_data(LV2_STATE__interface));
}

// The plug-in's keys as DPF's LV2 wrapper names them (its
// DISTRHO_PLUGIN_LV2_STATE_PREFIX): neither is for hosts to read.
constexpr const char* kLv2Prefix = "urn:distrho:";

// One key's value as the host handed it over, kept for DPF's retrieve.
struct Value {
    LV2_URID key = 0;
    const void* data = nullptr;
    std::size_t size = 0;
    std::uint32_t type = 0;
    std::uint32_t flags = 0;
};

struct Values {
    Value state, preset, keepMix;

    // DPF's retrieve: the values checked, nothing else.
    static const void* Retrieve(LV2_State_Handle handle, std::uint32_t key, std::size_t* size, std::uint32_t* type, std::uint32_t* flags)
    {
        const Values& values = *static_cast<const Values*>(handle);
        for (const Value* v : {&values.state, &values.preset, &values.keepMix}) {
            if (v->data && v->key == key) {
                *size = v->size;
                *type = v->type;
                *flags = v->flags;
                return v->data;
            }
        }
        return nullptr;
    }
};

// A string of at most kMaxStateText characters, its terminator the last of
// its bytes; nothing (as DPF takes it) for no value or an empty one.
LV2_State_Status Fetch(LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle, const LV2_URID_Map* map,
                       const char* key, Value& value)
{
    value.key = map->map(map->handle, (std::string(kLv2Prefix) + key).c_str());
    value.data = retrieve(handle, value.key, &value.size, &value.type, &value.flags);
    if (!value.data || value.size == 0) {
        value.data = nullptr;
        return LV2_STATE_SUCCESS;
    }
    if (value.type != map->map(map->handle, LV2_ATOM__String))
        return LV2_STATE_ERR_BAD_TYPE;
    const char* text = static_cast<const char*>(value.data);
    if (value.size > corvalen::dpf::kMaxStateText + 1 || strnlen(text, value.size) != value.size - 1)
        return LV2_STATE_ERR_UNKNOWN;
    return LV2_STATE_SUCCESS;
}

// The state whole or not at all: a blob the core takes, the preset key
// empty, as it always reads back, and the mix lock as it reads back.
// Anything else is refused with nothing changed, and the host told.
LV2_State_Status Restore(LV2_Handle instance, LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle,
                         std::uint32_t flags, const LV2_Feature* const* features)
{
    const LV2_URID_Map* map = MapOf(instance);
    if (!map)
        return LV2_STATE_ERR_NO_FEATURE;
    try {
        Values values;
        for (auto [key, value] : {std::pair{corvalen::dpf::kStateKey, &values.state}, std::pair{corvalen::dpf::kPresetKey, &values.preset},
                                  std::pair{corvalen::dpf::kKeepMixKey, &values.keepMix}})
            if (const LV2_State_Status status = Fetch(retrieve, handle, map, key, *value); status != LV2_STATE_SUCCESS)
                return status;
        corvalen::Settings live;
        if (values.state.data && !corvalen::dpf::CheckStateValue(static_cast<const char*>(values.state.data), values.state.size - 1, live))
            return LV2_STATE_ERR_UNKNOWN;
        if (values.preset.data && values.preset.size != 1)
            return LV2_STATE_ERR_UNKNOWN;
        bool keepMix = false;
        if (values.keepMix.data &&
            !corvalen::dpf::ReadKeepMix(static_cast<const char*>(values.keepMix.data), values.keepMix.size - 1, keepMix))
            return LV2_STATE_ERR_UNKNOWN;
        return DpfState()->restore(instance, Values::Retrieve, &values, flags, features);
    } catch (...) {
        return LV2_STATE_ERR_UNKNOWN; // no exception unwinds into the host
    }
}

const void* ExtensionData(const char* uri)
{
    static const LV2_State_Interface state = {DpfState()->save, Restore};
    if (std::strcmp(uri, LV2_STATE__interface) == 0)
        return &state;
    return dpf_lv2_descriptor(0)->extension_data(uri);
}

} // namespace

extern "C" LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index)
{
    // The module holds one plug-in, at index 0.
    const LV2_Descriptor* dpf = index == 0 ? dpf_lv2_descriptor(0) : nullptr;
    if (!dpf)
        return nullptr;
    // Made once, whichever host thread asks first: hosts may scan from
    // several threads, and the descriptor they get back must not change
    // under another one's feet.
    static const LV2_Descriptor descriptor = [dpf] {
        LV2_Descriptor ours = *dpf;
        ours.instantiate = Instantiate;
        ours.cleanup = Cleanup;
        ours.extension_data = ExtensionData;
        return ours;
    }();
    return &descriptor;
}
