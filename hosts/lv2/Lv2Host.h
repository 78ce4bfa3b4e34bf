#pragma once

// The least an LV2 host gives a plug-in, for measuring one: the module's
// descriptor, a URID map and the largest block length as an option, the ports
// connected by index (audio, an empty event sequence in, room for events
// out, the controls), and run() on stereo blocks. The tests drive the LV2
// bundle through real hosts (lv2file, jalv); this is for the benchmark.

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
