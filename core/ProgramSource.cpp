#include "core/ProgramSource.h"

#include "core/MixLock.h"
#include "core/SettingsHandoff.h"

namespace corvalen {

void ProgramSource::PutInForce(const Settings& chosen, SettingsHandoff& settings) const
{
    // The levels read inside the change: one set on another thread before
    // it stands, and the audio side takes the room and the kept mix as one.
    SettingsHandoff::Change change(settings);
    change.Restore(KeepsMix() ? KeepingMix(chosen, settings.Value(kDryLevel), settings.Value(kWetLevel)) : chosen);
}

bool ProgramSource::Recalls(int setting) const
{
    return SetByChoice(setting, KeepsMix());
}

} // namespace corvalen
