#pragma once

// The least an LV2 host gives a plug-in, for measuring one: the module's
// descriptor, a URID map and the largest block length as an option, the ports
// connected by index (audio, an empty event sequence in, room for events
// out, the controls), run() on stereo blocks, and the state saved and
// restored. The tests drive the LV2 bundle through real hosts (lv2file,
// jalv); this is for the benchmark, and for states no real host would hand
// over.

#include "hosts/loader/Library.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct _LV2_Descriptor;

namespace lv2host {

// Where the bundle's ports are, by index, as its description lists them.
struct Ports {
    std::uint32_t audioIn[2];
    std::uint32_t audioOut[2];
    std::uint32_t eventsIn;
    std::uint32_t eventsOut;
    std::uint32_t firstControl;
    std::uint32_t controls;
};

class Plugin {
public:
    // Throws std::runtime_error when the module cannot be loaded or
    // instantiated. Without features the host offers nothing at all.
    enum class Features { kMapAndOptions, kNone };
    Plugin(const std::string& bundle, const std::string& binary, const Ports& ports, double rate,
           Features features = Features::kMapAndOptions);
    ~Plugin();
    Plugin(const Plugin&) = delete;
    Plugin& operator=(const Plugin&) = delete;

    // The control port's value, taken at the next run.
    void setControl(std::uint32_t index, float value) { controls_[index] = value; }
    void run(const float* inL, const float* inR, float* outL, float* outR, std::uint32_t frames);

    // The plug-in's state as a host keeps it: each property by the URIs of
    // its key and type, and its bytes as stored (for a string, the
    // terminator included, as the plug-in gave it).
    struct Property {
        std::string key;
        std::string type;
        std::vector<std::uint8_t> value;
        bool operator==(const Property&) const = default;
    };
    // Throws std::runtime_error when the plug-in has no state or will not save it.
    std::vector<Property> saveState();
    // Hands the properties to the plug-in's restore, each in memory of
    // exactly its size, and returns the restore's LV2_State_Status (0 for
    // success).
    int restoreState(const std::vector<Property>& properties);

private:
    struct Host;

    std::unique_ptr<Host> host_;
    std::unique_ptr<loader::Library> library_;
    const _LV2_Descriptor* descriptor_ = nullptr;
    void* handle_ = nullptr;
    Ports ports_;
    std::vector<float> controls_;
};

} // namespace lv2host
