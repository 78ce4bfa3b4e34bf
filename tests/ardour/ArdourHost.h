#pragma once

// Ardour 7 run headless as a test host: each call starts a new ardour7-lua
// process on the Dummy backend that runs one step of ardour/session.lua on a
// session of this host's own (a new session playing the input, or the saved
// one reopened), and reads back what Ardour reported and rendered.
//
// Everything Ardour reads or writes lives under one scratch directory made
// for the host and removed with it: its home, configuration, plug-in cache
// and search paths, and the session. Nothing comes from the user's Ardour
// set-up and nothing leaks from one host to another.

#include "analysis/Audio.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace corvalen::hosts {

using analysis::Audio;

// How Ardour finds the plug-in: its type as Ardour's Lua names it ("LXVST",
// "LV2", "VST3") and the name, unique id or URI it is looked up by.
struct PluginRef {
    std::string type;
    std::string id;
    // The file or bundle behind it, alone in a folder on the search path of
    // its type; VST 2 and VST3 ones are scanned into this host's cache.
    std::filesystem::path file;
};

// A point of an automation lane: from the session's start, in frames, and
// the value there in the units Ardour shows.
struct AutomationPoint {
    double frame;
    double value;
};

// One user action on the inserted plug-in, in the order the user makes them.
struct Step {
    enum class Kind { Preset, Parameter, Automation };
    Kind kind;
    std::string preset; // the preset's URI, as Ardour lists it
    int index = 0;      // the parameter's
    double value = 0.0; // in the units Ardour shows for that parameter
    // Automation: the lane drawn for the parameter, played back.
    std::vector<AutomationPoint> points = {};
};

struct Report {
    bool started = false; // the engine ran, so Ardour itself could start
    bool done = false;
    std::string error;
    std::vector<std::string> presetLabels;
    std::vector<double> parameters;
    Audio render;
    std::string output; // what Ardour printed, for failure messages
};

class ArdourHost {
public:
    // Why Ardour cannot run on this machine, or nothing when it can.
    static std::optional<std::string> Missing();

    ArdourHost(const PluginRef& plugin, double sampleRate, const Audio& input, double tailSeconds);
    ~ArdourHost();
    ArdourHost(const ArdourHost&) = delete;
    ArdourHost& operator=(const ArdourHost&) = delete;

    // A new session: one stereo track playing the input, the plug-in
    // inserted, the steps applied, a render, then saved.
    Report Play(const std::vector<Step>& steps);
    // The saved session loaded in a new process, the steps applied, and
    // rendered; saved again when there were steps, as a user saves a
    // session worked on.
    Report Reopen(const std::vector<Step>& steps = {});

    // The plug-in's state in the saved session, as text: each LV2 state
    // file Ardour wrote for it (state.ttl), or the VST3 chunk decoded (the
    // plug-in's own bytes). Empty before a session is saved.
    std::vector<std::string> SavedPluginStates() const;
    // Each of them handed to `edit` and written back as left, as though the
    // plug-in had saved that; a VST3 chunk's edit keeps its length, which
    // its header records.
    void EditSavedPluginStates(const std::function<void(std::string&)>& edit);

    // The id Ardour knows the plug-in by (its preset URIs are made of it):
    // the scanner's for VST 2 and VST3, the URI for LV2.
    const std::string& UniqueId() const { return uniqueId_; }

    // For a look at what Ardour calls: each later run passes
    // CORVALEN_CALL_LOG=<prefix>-<run>.txt to the plug-in (see CallLog.cpp).
    void LogCallsTo(const std::string& prefix) { callLog_ = prefix; }

private:
    Report Run(const std::string& action, const std::vector<Step>& steps);
    void Scan();
    std::string Environment() const;

    PluginRef plugin_;
    double rate_;
    std::size_t inputFrames_;
    std::size_t renderFrames_;
    std::filesystem::path root_;
    std::filesystem::path input_;
    std::string uniqueId_;
    std::string callLog_;
    int runs_ = 0;
};

} // namespace corvalen::hosts
