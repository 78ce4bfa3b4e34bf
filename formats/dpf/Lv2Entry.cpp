// The LV2 entry hosts call, in front of DPF's (built as dpf_lv2_descriptor,
// see CMakeLists.txt). DPF 1.6 refuses to start without the host's worker
// feature once a plug-in has state, although only file-path states and UI
// messages use it; this plug-in has neither. So the worker is not required
// (lv2-unrequire-worker.cmake edits the generated description), and a host
// that offers none gets one here that is never called. lv2file (0.95) is
// such a host: it crashes on a plug-in that names the worker.

#undef lv2_descriptor
#include "src/lv2/lv2.h"
#include "src/lv2/worker.h"

#include <cstring>
#include <new>
#include <vector>

extern "C" const LV2_Descriptor* dpf_lv2_descriptor(uint32_t index);

namespace {

LV2_Worker_Status NoWork(LV2_Worker_Schedule_Handle, uint32_t, const void*)
{
    return LV2_WORKER_ERR_UNKNOWN;
}

LV2_Worker_Schedule gNoWorker = {nullptr, NoWork};
const LV2_Feature gNoWorkerFeature = {LV2_WORKER__schedule, &gNoWorker};
LV2_Descriptor gDescriptor;

LV2_Handle Instantiate(const LV2_Descriptor* descriptor, double rate, const char* bundle, const LV2_Feature* const* features)
{
    const LV2_Descriptor* dpf = dpf_lv2_descriptor(0);
    std::size_t count = 0;
    bool hasWorker = false;
    for (; features && features[count]; ++count)
        hasWorker = hasWorker || std::strcmp(features[count]->URI, LV2_WORKER__schedule) == 0;
    if (hasWorker)
        return dpf->instantiate(descriptor, rate, bundle, features);
    try {
        std::vector<const LV2_Feature*> withWorker(features, features + count);
        withWorker.push_back(&gNoWorkerFeature);
        withWorker.push_back(nullptr);
        return dpf->instantiate(descriptor, rate, bundle, withWorker.data());
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

} // namespace

extern "C" LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index)
{
    const LV2_Descriptor* dpf = dpf_lv2_descriptor(index);
    if (!dpf)
        return nullptr;
    gDescriptor = *dpf;
    gDescriptor.instantiate = Instantiate;
    return &gDescriptor;
}
