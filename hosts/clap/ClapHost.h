#pragma once

// A small CLAP host, enough to test a plug-in the way hosts drive one: loads
// the module through clap_entry, creates the first plug-in of its factory
// (or the one with the given id), activates it at a rate, runs stereo blocks
// with parameter events in front of them, and saves and loads its state.
// It offers the plug-in no host extension but those an editor needs (the
// host's GUI and timers), and those only matter once openEditor is called.
//
//   claphost::Plugin fx("build/linux/bin/Corvalen.clap");
//   fx.activate(48000, 1, 8192);
//   fx.setParameter(0, 120.0);                  // plain value, sent with the next block
//   fx.process(inL, inR, outL, outR, 256);
//   std::vector<std::uint8_t> state = fx.saveState();

#include "hosts/loader/Library.h"

#include "clap/entry.h"
#include "clap/events.h"
#include "clap/ext/gui.h"
#include "clap/ext/params.h"
#include "clap/ext/state.h"
#include "clap/ext/timer-support.h"
#include "clap/host.h"
#include "clap/plugin-factory.h"
#include "clap/plugin.h"
#include "clap/process.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace claphost {

// The module file, initialised through its entry for as long as it lives.
class Module {
public:
    // Throws std::runtime_error when the file cannot be loaded, has no
    // clap_entry, or its init fails.
    explicit Module(const std::string& path);
    ~Module();
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;

    const clap_plugin_factory_t* factory() const { return factory_; }

private:
    loader::Library library_;
    const clap_plugin_entry_t* entry_ = nullptr;
    const clap_plugin_factory_t* factory_ = nullptr;
};

class Plugin {
public:
    // Throws std::runtime_error when the module or the plug-in cannot be made.
    explicit Plugin(const std::string& path, const std::string& id = "");
    ~Plugin();
    Plugin(const Plugin&) = delete;
    Plugin& operator=(const Plugin&) = delete;

    const clap_plugin_descriptor_t& descriptor() const { return *plugin_->desc; }

    std::uint32_t parameterCount() const;
    clap_param_info_t parameterInfo(std::uint32_t index) const;
    double parameter(clap_id id) const;
    std::string parameterText(clap_id id, double value) const;

    bool activate(double rate, std::uint32_t minFrames, std::uint32_t maxFrames);
    void deactivate();
    bool active() const { return active_; }

    // Queued as a CLAP_EVENT_PARAM_VALUE at frame 0 of the next process call,
    // or of the next flush while the plug-in is inactive.
    void setParameter(clap_id id, double value);
    // Hands the queued events over without audio (params.flush).
    void flush();
    // One call of the plug-in's process; the channels may alias.
    clap_process_status process(const float* inL, const float* inR, float* outL, float* outR, std::uint32_t frames);

    std::vector<std::uint8_t> saveState() const;
    bool loadState(const std::vector<std::uint8_t>& data);

    // The plug-in's editor, embedded in a window of the host's (an X11
    // window id or an HWND), or in a window of its own when the parent is 0
    // (CLAP's floating editor). False when it has none or it will not open.
    bool openEditor(std::uintptr_t parent);
    // The editor's timers, as a host's main loop runs them.
    void idleEditor();
    void closeEditor();

    // Called back by the plug-in through the host's timer extension: a new
    // timer's id, and the end of one.
    clap_id addTimer();
    void removeTimer(clap_id id);

private:
    struct Events;

    std::unique_ptr<Module> module_;
    clap_host_t host_{};
    const clap_plugin_t* plugin_ = nullptr;
    const clap_plugin_params_t* params_ = nullptr;
    const clap_plugin_state_t* state_ = nullptr;
    std::unique_ptr<Events> events_;
    const clap_plugin_gui_t* gui_ = nullptr;
    const clap_plugin_timer_support_t* timerSupport_ = nullptr;
    std::vector<clap_id> timers_;
    clap_id nextTimer_ = 1;
    bool editorOpen_ = false;
    bool active_ = false;
    bool processing_ = false;
    std::int64_t steadyTime_ = 0;
};

} // namespace claphost
