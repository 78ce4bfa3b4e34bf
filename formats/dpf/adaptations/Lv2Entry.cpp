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

#undef lv2_descriptor
#include "src/lv2/lv2.h"
#include "src/lv2/options.h"
#include "src/lv2/urid.h"
#include "src/lv2/worker.h"

#include <cstring>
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
        return dpf->instantiate(descriptor, rate, bundle, all.data());
    } catch (...) {
        return nullptr; // no exception unwinds into the host
    }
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
        return ours;
    }();
    return &descriptor;
}
