#pragma once

#include "DistrhoPlugin.hpp"
#include "core/Bypass.h"
#include "core/Identity.h"
#include "core/LevelMeter.h"
#include "core/PluginCore.h"

START_NAMESPACE_DISTRHO

// The plug-in as DPF's LV2, VST3 and CLAP wrappers see it: one core, and
// nothing here but the translation of DPF's calls into the core's. Parameters
// travel in the units the core's table shows (metres, seconds, %, dB), the
// programs are the core's bank, the state is the core's blob. The host's
// bypass is one parameter more (ParameterIndex.h), which the core's Bypass
// fades; the levels of the input and the output are output parameters
// after them all, for the editor's meters.
class CorvalenPlugin : public Plugin {
public:
    CorvalenPlugin();

protected:
    const char* getLabel() const override { return CORVALEN_NAME; }
    const char* getDescription() const override { return CORVALEN_DESCRIPTION; }
    const char* getMaker() const override { return CORVALEN_VENDOR; }
    const char* getLicense() const override { return CORVALEN_LICENSE_URI; }
    uint32_t getVersion() const override { return d_version(CORVALEN_VERSION_MAJOR, CORVALEN_VERSION_MINOR, CORVALEN_VERSION_PATCH); }
    int64_t getUniqueId() const override { return CORVALEN_UNIQUE_ID; }

    void initAudioPort(bool input, uint32_t index, AudioPort& port) override;
    void initParameter(uint32_t index, Parameter& parameter) override;
    void initProgramName(uint32_t index, String& programName) override;
    void initState(uint32_t index, State& state) override;

    float getParameterValue(uint32_t index) const override;
    void setParameterValue(uint32_t index, float value) override;
    void loadProgram(uint32_t index) override;
    String getState(const char* key) const override;
    void setState(const char* key, const char* value) override;

    void activate() override;
    void run(const float** inputs, float** outputs, uint32_t frames) override;

private:
    corvalen::PluginCore core_;
    corvalen::Bypass bypass_;
    corvalen::LevelMeter meters_[4]; // in left, in right, out left, out right
};

END_NAMESPACE_DISTRHO
