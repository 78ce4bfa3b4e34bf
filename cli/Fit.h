#pragma once

// corvalen fit: the settings that come closest to a room described by its
// acoustics (T30, EDT, C80, the bass ratio), found by rendering and
// measuring Corvalen's own response, and the figures they really give.

#include "cli/MixOptions.h"
#include "cli/RoomResponse.h"
#include "core/FactoryPresets.h"

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace corvalen::cli {

struct FitTargets {
    double t30 = 0.0;
    std::optional<double> edt;
    std::optional<double> c80;
    std::optional<double> bassRatio;
    // Held where given: the size of a room (m) and its colour (%) are a
    // choice, not a figure.
    std::optional<double> size;
    std::optional<double> damp;
    std::optional<double> inputBw;
    // The mix controls, held as given (setting, normalized value): they
    // shape what is measured, and the search leaves them.
    MixSettings mix;
};

// A room in the units the parameters show (m, s, %, dB), rounded as the
// fit prints it: what is measured is exactly what is printed. Program 0's
// room until the search moves it.
struct RoomSetting : ShownRoom {
    RoomSetting() : ShownRoom{75.0, 3.7, 30.0, 70.0, -36.0, 0.0, false} {}

    // The mix controls held (setting, normalized value), and the bass
    // decay the search chose after them where it moves it.
    MixSettings mix;
    bool fitsBassDecay = false;

    // Dry and Wet as program 0's.
    Settings ToSettings() const
    {
        Settings settings = RoomSettings(*this);
        for (const auto& [index, value] : mix)
            settings.values[index] = value;
        return settings;
    }
};

struct FitResult {
    RoomSetting setting;
    RoomFigures figures;
    // One plain sentence per target that the closest setting still misses.
    std::vector<std::string> outOfReach;
};

// Throws a usage error for a target no room has (a T30 of 0, a C80 of 60 dB).
FitResult FitRoom(const FitTargets& targets);

// The setting as options of corvalen render and ir: "--size 28.3m --time 2.05s ...".
std::string SettingOptions(const RoomSetting& setting);
std::string DescribeFigures(const RoomFigures& figures);

void PrintFit(std::FILE* out, const FitTargets& targets, const FitResult& result);

} // namespace corvalen::cli
