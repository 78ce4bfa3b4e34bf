#pragma once

// The VST3 component's state as DPF's reader gets it: the host's stream read
// whole, at most kMaxStateText bytes, and checked (StateText.h) first, since
// DPF 1.6 applies a state as it reads it. The copy of DPF's wrapper that
// Vst3ProgramChange.cmake makes calls this before its own reader, which
// then reads the checked text; a state it refuses changes nothing.

#include "src/travesty/base.h"
#include "src/travesty/bstream.h"

#include "formats/dpf/StateText.h"

#include <cstring>

namespace corvalen::dpf {

class Vst3CheckedState {
public:
    // False when the host's stream holds no state DPF takes whole. Hosts'
    // streams differ at their end (no bytes, or the last ones with a
    // result other than ok): either way the text read so far is the state.
    bool Take(v3_bstream** stream)
    {
        size_ = 0;
        while (size_ < sizeof text_) {
            int32_t read = 0;
            const int32_t want = static_cast<int32_t>(sizeof text_ - size_);
            const v3_result result = v3_cpp_obj(stream)->read(stream, text_ + size_, want, &read);
            if (read < 0 || read > want)
                return false;
            size_ += static_cast<std::size_t>(read);
            if (result != V3_OK || read == 0)
                break;
        }
        size_ = CheckStateText(text_, size_);
        at_ = 0;
        return size_ > 0;
    }

    // The checked text, as a stream that gives whole reads.
    v3_bstream** Stream() { return reinterpret_cast<v3_bstream**>(const_cast<Vtable**>(&vtable_)); }

private:
    // travesty declares the stream's functions but no C++ record for them.
    struct Vtable : v3_funknown {
        v3_bstream stream;
    };

    static Vst3CheckedState& Of(void* self) { return *static_cast<Vst3CheckedState*>(self); }
    static v3_result V3_API Query(void* self, const v3_tuid iid, void** out)
    {
        const bool ours = v3_tuid_match(iid, v3_funknown_iid) || v3_tuid_match(iid, v3_bstream_iid);
        *out = ours ? self : nullptr;
        return ours ? V3_OK : V3_NO_INTERFACE;
    }
    // It lives on the stack of the one call that reads it.
    static uint32_t V3_API Count(void*) { return 1; }
    static v3_result V3_API Read(void* self, void* buffer, int32_t size, int32_t* done)
    {
        Vst3CheckedState& state = Of(self);
        std::size_t n = state.size_ - state.at_;
        if (size < 0)
            return V3_INVALID_ARG;
        if (n > static_cast<std::size_t>(size))
            n = static_cast<std::size_t>(size);
        if (n > 0)
            std::memcpy(buffer, state.text_ + state.at_, n);
        state.at_ += n;
        if (done)
            *done = static_cast<int32_t>(n);
        return V3_OK;
    }
    static v3_result V3_API Write(void*, void*, int32_t, int32_t*) { return V3_NOT_IMPLEMENTED; }
    static v3_result V3_API Seek(void*, int64_t, int32_t, int64_t*) { return V3_NOT_IMPLEMENTED; }
    static v3_result V3_API Tell(void* self, int64_t* position)
    {
        *position = static_cast<int64_t>(Of(self).at_);
        return V3_OK;
    }
    static constexpr Vtable kVtable{{Query, Count, Count}, {Read, Write, Seek, Tell}};

    // First, so that the stream's pointer is the object's.
    const Vtable* vtable_ = &kVtable;
    char text_[kMaxStateText];
    std::size_t size_ = 0;
    std::size_t at_ = 0;
};

} // namespace corvalen::dpf
