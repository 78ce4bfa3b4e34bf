// clap-probe MODULE REPORT AUDIO
//
// Runs one fixed session of host calls on a CLAP module and writes down what
// it saw: REPORT gets the parameters as announced and read back, AUDIO the
// raw 32-bit float output of every processing call. Built for Linux and for
// Windows, the same session on the same plug-in source must give the same
// files byte for byte.

#include "ClapHost.h"
#include "ProbeSignals.h"

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

namespace {

void Session(const std::string& path, std::FILE* report, std::FILE* audio)
{
    claphost::Plugin fx(path);
    std::fprintf(report, "id: %s\nname: %s\nvendor: %s\n", fx.descriptor().id, fx.descriptor().name, fx.descriptor().vendor);
    const std::uint32_t count = fx.parameterCount();
    for (std::uint32_t i = 0; i < count; ++i) {
        const clap_param_info_t info = fx.parameterInfo(i);
        std::fprintf(report, "param %u id %u '%s' flags %x range %a..%a default %a value %a text '%s'\n", i, info.id, info.name,
                     info.flags, info.min_value, info.max_value, info.default_value, fx.parameter(info.id),
                     fx.parameterText(info.id, fx.parameter(info.id)).c_str());
    }

    probe::Signal signal;
    for (double rate : {44100.0, 48000.0, 96000.0}) {
        fx.activate(rate, 1, 8192);
        signal.Impulse(8192);
        signal.Render(audio, {512}, [&](const float* inL, const float* inR, float* outL, float* outR, std::uint32_t n) {
            fx.process(inL, inR, outL, outR, n);
        });
    }

    // Values in the units shown, some outside the ranges, moving between
    // blocks of uneven sizes.
    fx.activate(44100.0, 1, 8192);
    const std::vector<std::vector<double>> rounds = {
        {120.0, 2.5, 10.0, 90.0, -3.0, -12.0, -20.0, -6.0},
        {400.0, -1.0, 150.0, -10.0, 5.0, -200.0, 0.0, -90.0},
        {1.0, 360.0, 0.0, 100.0, -90.0, 0.0, -45.0, -0.5},
        {75.0, 3.699, 30.0, 70.0, -9.0, -18.0, -36.0, 0.0},
    };
    for (const auto& values : rounds) {
        for (std::uint32_t i = 0; i < count && i < values.size(); ++i)
            fx.setParameter(fx.parameterInfo(i).id, values[i]);
        signal.Noise(3000);
        signal.Render(audio, {1, 0, 37, 256, 700, 64}, [&](const float* inL, const float* inR, float* outL, float* outR, std::uint32_t n) {
            fx.process(inL, inR, outL, outR, n);
        });
        for (std::uint32_t i = 0; i < count; ++i) {
            const clap_id id = fx.parameterInfo(i).id;
            std::fprintf(report, "value %u %a '%s'\n", i, fx.parameter(id), fx.parameterText(id, fx.parameter(id)).c_str());
        }
    }
    const std::vector<std::uint8_t> state = fx.saveState();
    std::fprintf(report, "state: %zu bytes\n", state.size());

    // Switched off and on again, and the saved state in a fresh instance:
    // both start from silence with the same settings.
    const auto again = [&](claphost::Plugin& target) {
        target.activate(44100.0, 1, 8192);
        signal.Noise(3000);
        signal.Render(audio, {256}, [&](const float* inL, const float* inR, float* outL, float* outR, std::uint32_t n) {
            target.process(inL, inR, outL, outR, n);
        });
    };
    again(fx);
    claphost::Plugin copy(path);
    std::fprintf(report, "state loaded: %d\n", copy.loadState(state));
    again(copy);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: clap-probe MODULE REPORT AUDIO\n");
        return 2;
    }
    try {
        std::FILE* report = std::fopen(argv[2], "w");
        std::FILE* audio = std::fopen(argv[3], "wb");
        if (!report || !audio) {
            std::fprintf(stderr, "clap-probe: cannot write %s or %s\n", argv[2], argv[3]);
            return 1;
        }
        Session(argv[1], report, audio);
        std::fclose(report);
        std::fclose(audio);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "clap-probe: %s\n", e.what());
        return 1;
    }
}
