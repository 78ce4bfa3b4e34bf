#pragma once

// A small VST3 host over the travesty interface headers that DPF ships,
// enough to run a module's audio processor the way hosts do: the module's
// entry and factory, the component initialised without any host context,
// stereo buses, processing set up at a rate, blocks with parameter changes
// in front of them, and the component's state saved and loaded.
//
//   vst3host::Plugin fx("build/linux/bin/Corvalen.vst3/Contents/x86_64-linux/Corvalen.so");
//   fx.activate(48000, 8192);
//   fx.setParameter(fx.parameterId("Size"), 120.0);   // plain value, sent with the next block
//   fx.process(inL, inR, outL, outR, 256);

#include "hosts/loader/Library.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vst3host {

struct ParameterInfo {
    std::uint32_t id;
    std::string title;
    std::string units;
    double defaultNormalized;
    std::int32_t flags; // V3_PARAM_IS_BYPASS and the others, as the controller gives them
};

class Plugin {
public:
    // Throws std::runtime_error when the module or its component cannot be made.
    // With a host context the factory is given a host application (its name,
    // and no classes to make) before anything is made, as hosts give one;
    // DPF's editor view will not be made without it.
    explicit Plugin(const std::string& path, bool hostContext = false);
    ~Plugin();
    Plugin(const Plugin&) = delete;
    Plugin& operator=(const Plugin&) = delete;

    std::string className() const { return className_; }
    std::vector<ParameterInfo> parameters() const;
    // The id of the parameter with this title; throws if there is none.
    std::uint32_t parameterId(const std::string& title) const;
    // The controller's value in the parameter's own units.
    double parameter(std::uint32_t id) const;

    bool activate(double rate, std::int32_t maxFrames);
    void deactivate();

    // Queued as a change at offset 0 of the next process call, normalized
    // through the controller as hosts do.
    void setParameter(std::uint32_t id, double plain);
    bool process(const float* inL, const float* inR, float* outL, float* outR, std::int32_t frames);

    std::vector<std::uint8_t> saveState() const;
    bool loadState(const std::vector<std::uint8_t>& data);

    // The controller's editor view, attached to a window of the host's (an
    // X11 window id or an HWND), in a frame that is also the host's run
    // loop. False when there is none or it will not attach.
    bool openEditor(std::uintptr_t parent);
    // The timers the view registered with the run loop, as a host's main
    // loop runs them.
    void idleEditor();
    void closeEditor();

private:
    struct Interfaces;
    struct Changes;
    struct Editor;
    std::unique_ptr<Editor> editor_;

    std::unique_ptr<loader::Library> library_;
    std::unique_ptr<Interfaces> i_;
    std::unique_ptr<Changes> changes_;
    std::string className_;
    bool active_ = false;
};

} // namespace vst3host
