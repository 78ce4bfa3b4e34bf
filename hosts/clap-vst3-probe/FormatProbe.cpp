// format-probe clap|vst3 MODULE REPORT AUDIO
//
// Runs one fixed session of host calls on a CLAP or VST3 module and writes
// down what it saw: REPORT gets the parameters as announced and read back,
// AUDIO the raw 32-bit float output of every processing call. Built for
// Linux and for Windows, the same session on the same plug-in source must
// give the same files byte for byte.

#include "hosts/clap/ClapHost.h"
#include "hosts/clap-vst3-probe/ProbeSignals.h"
#include "hosts/vst3/Vst3Host.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

// What the session needs of a host, the same for both formats.
struct Host {
    std::vector<std::uint32_t> ids;
    std::function<std::string(std::uint32_t)> describe;
    std::function<void(double rate)> activate;
    std::function<void(std::uint32_t id, double plain)> set;
    std::function<double(std::uint32_t id)> get;
    std::function<void(const float*, const float*, float*, float*, std::uint32_t)> process;
    std::function<std::vector<std::uint8_t>()> save;
    std::function<bool(const std::vector<std::uint8_t>&)> load;
};

Host Wrap(claphost::Plugin& fx)
{
    Host h;
    // parameterInfo takes an index; the session speaks in ids.
    std::vector<clap_param_info_t> params;
    for (std::uint32_t i = 0; i < fx.parameterCount(); ++i) {
        params.push_back(fx.parameterInfo(i));
        h.ids.push_back(params.back().id);
    }
    h.describe = [params](std::uint32_t id) {
        for (const clap_param_info_t& info : params)
            if (info.id == id) {
                char text[512];
                std::snprintf(text, sizeof text, "'%s' flags %x range %a..%a default %a", info.name, info.flags, info.min_value, info.max_value, info.default_value);
                return std::string(text);
            }
        return std::string("?");
    };
    h.activate = [&fx](double rate) { fx.activate(rate, 1, 8192); };
    h.set = [&fx](std::uint32_t id, double v) { fx.setParameter(id, v); };
    h.get = [&fx](std::uint32_t id) { return fx.parameter(id); };
    h.process = [&fx](const float* a, const float* b, float* c, float* d, std::uint32_t n) { fx.process(a, b, c, d, n); };
    h.save = [&fx] { return fx.saveState(); };
    h.load = [&fx](const std::vector<std::uint8_t>& s) { return fx.loadState(s); };
    return h;
}

Host Wrap(vst3host::Plugin& fx)
{
    Host h;
    // The program selector DPF adds is not one of the plug-in's parameters.
    const std::vector<vst3host::ParameterInfo> params = fx.parameters();
    for (const auto& p : params)
        if (p.title != "Current Program")
            h.ids.push_back(p.id);
    h.describe = [params](std::uint32_t id) {
        for (const auto& p : params)
            if (p.id == id) {
                char text[256];
                std::snprintf(text, sizeof text, "'%s' units '%s' default %a", p.title.c_str(), p.units.c_str(), p.defaultNormalized);
                return std::string(text);
            }
        return std::string("?");
    };
    h.activate = [&fx](double rate) { fx.activate(rate, 8192); };
    h.set = [&fx](std::uint32_t id, double v) { fx.setParameter(id, v); };
    h.get = [&fx](std::uint32_t id) { return fx.parameter(id); };
    h.process = [&fx](const float* a, const float* b, float* c, float* d, std::uint32_t n) {
        fx.process(a, b, c, d, static_cast<std::int32_t>(n));
    };
    h.save = [&fx] { return fx.saveState(); };
    h.load = [&fx](const std::vector<std::uint8_t>& s) { return fx.loadState(s); };
    return h;
}

template <class Plugin>
void Session(const std::string& path, std::FILE* report, std::FILE* audio)
{
    Plugin fx(path);
    Host h = Wrap(fx);
    for (std::uint32_t id : h.ids)
        std::fprintf(report, "param %u %s value %a\n", id, h.describe(id).c_str(), h.get(id));

    probe::Signal signal;
    const auto render = [&](Host& host, const std::vector<std::uint32_t>& blocks) {
        signal.Render(audio, blocks, host.process);
    };
    for (double rate : {44100.0, 48000.0, 96000.0}) {
        h.activate(rate);
        signal.Impulse(8192);
        render(h, {512});
    }

    // Values in the units shown, some outside the ranges, moving between
    // blocks of uneven sizes.
    h.activate(44100.0);
    const std::vector<std::vector<double>> rounds = {
        {120.0, 2.5, 10.0, 90.0, -3.0, -12.0, -20.0, -6.0},
        {400.0, -1.0, 150.0, -10.0, 5.0, -200.0, 0.0, -90.0},
        {1.0, 360.0, 0.0, 100.0, -90.0, 0.0, -45.0, -0.5},
        {75.0, 3.699, 30.0, 70.0, -9.0, -18.0, -36.0, 0.0},
    };
    for (const auto& values : rounds) {
        for (std::size_t i = 0; i < h.ids.size() && i < values.size(); ++i)
            h.set(h.ids[i], values[i]);
        signal.Noise(3000);
        render(h, {1, 0, 37, 256, 700, 64});
        for (std::uint32_t id : h.ids)
            std::fprintf(report, "value %u %a\n", id, h.get(id));
    }
    // The mix controls in use, then moved while in use: the wet bus's
    // fades and its path while they hold, with the settings above.
    const std::vector<std::vector<std::pair<std::string, double>>> mixRounds = {
        {{"Pre-delay", 50.0}, {"Width", 120.0}, {"Low cut", 150.0}, {"High cut", 8000.0}, {"Balanced input", 1.0}},
        {{"Pre-delay", 7.5}, {"Width", 30.0}, {"Low cut", 400.0}, {"High cut", 2500.0}},
    };
    for (const auto& values : mixRounds) {
        for (const auto& [name, value] : values)
            for (std::uint32_t id : h.ids)
                if (h.describe(id).rfind("'" + name + "'", 0) == 0)
                    h.set(id, value);
        signal.Noise(3000);
        render(h, {1, 0, 37, 256, 700, 64});
        for (std::uint32_t id : h.ids)
            std::fprintf(report, "value %u %a\n", id, h.get(id));
    }
    const std::vector<std::uint8_t> state = h.save();
    std::fprintf(report, "state: %zu bytes\n", state.size());

    // Switched off and on again, and the saved state in a fresh instance.
    h.activate(44100.0);
    signal.Noise(3000);
    render(h, {256});
    Plugin copy(path);
    Host c = Wrap(copy);
    std::fprintf(report, "state loaded: %d\n", c.load(state));
    c.activate(44100.0);
    render(c, {256});
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 5 || (std::strcmp(argv[1], "clap") != 0 && std::strcmp(argv[1], "vst3") != 0)) {
        std::fprintf(stderr, "usage: format-probe clap|vst3 MODULE REPORT AUDIO\n");
        return 2;
    }
    try {
        // Binary, so that Windows writes the same line ends as Linux.
        std::FILE* report = std::fopen(argv[3], "wb");
        std::FILE* audio = std::fopen(argv[4], "wb");
        if (!report || !audio) {
            std::fprintf(stderr, "format-probe: cannot write %s or %s\n", argv[3], argv[4]);
            return 1;
        }
        if (std::strcmp(argv[1], "clap") == 0)
            Session<claphost::Plugin>(argv[2], report, audio);
        else
            Session<vst3host::Plugin>(argv[2], report, audio);
        std::fclose(report);
        std::fclose(audio);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "format-probe: %s\n", e.what());
        return 1;
    }
}
