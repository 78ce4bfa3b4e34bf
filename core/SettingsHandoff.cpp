#include "core/SettingsHandoff.h"

#include "core/ControlLock.h"

namespace corvalen {

SettingsHandoff::SettingsHandoff(const Settings& initial)
{
    for (int i = 0; i < kNumSettings; ++i)
        values_[i].store(initial.values[i], std::memory_order_relaxed);
    tapDecayTime_.store(initial.tapDecayTime, std::memory_order_relaxed);
}

SettingsHandoff::Change::Change(SettingsHandoff& handoff) : handoff_(handoff)
{
    handoff_.writers_.fetch_add(1, std::memory_order_acq_rel);
}

SettingsHandoff::Change::~Change()
{
    // The generation moves before the writer leaves, so a reader that sees
    // no writer left also sees that something changed.
    if (changed_)
        handoff_.generation_.fetch_add(1, std::memory_order_release);
    handoff_.writers_.fetch_sub(1, std::memory_order_release);
}

void SettingsHandoff::Change::Set(int index, float value)
{
    if (!IsSetting(index))
        return;
    Settings settings;
    for (int i = 0; i < kNumSettings; ++i)
        settings.values[i] = handoff_.values_[i].load(std::memory_order_relaxed);
    settings.tapDecayTime = handoff_.tapDecayTime_.load(std::memory_order_relaxed);
    const float tapDecayTime = settings.tapDecayTime;
    if (!settings.Set(index, value))
        return;
    // Only what the set changed is stored, so that sets of other values
    // made meanwhile on other threads stand.
    if (!SameValue(settings.tapDecayTime, tapDecayTime))
        handoff_.tapDecayTime_.store(settings.tapDecayTime, std::memory_order_release);
    handoff_.values_[index].store(settings.values[index], std::memory_order_release);
    changed_ = true;
}

void SettingsHandoff::Change::Restore(const Settings& settings)
{
    for (int i = 0; i < kNumSettings; ++i)
        handoff_.values_[i].store(settings.values[i], std::memory_order_release);
    handoff_.tapDecayTime_.store(settings.tapDecayTime, std::memory_order_release);
    changed_ = true;
}

bool SettingsHandoff::TryRead(std::uint32_t generation, Settings& out) const
{
    if (writers_.load(std::memory_order_acquire) != 0)
        return false;
    for (int i = 0; i < kNumSettings; ++i)
        out.values[i] = values_[i].load(std::memory_order_acquire);
    out.tapDecayTime = tapDecayTime_.load(std::memory_order_acquire);
    // A store seen above was released after its writer came in, so a writer
    // that touched what was read is seen here: still in, or gone with the
    // generation moved on (read in this order).
    return writers_.load(std::memory_order_acquire) == 0 && generation_.load(std::memory_order_acquire) == generation;
}

Settings SettingsHandoff::Read() const
{
    Settings settings;
    while (!TryRead(generation_.load(std::memory_order_acquire), settings))
        ControlLock::GiveWay();
    return settings;
}

bool SettingsHandoff::Take(Settings& out)
{
    const std::uint32_t generation = generation_.load(std::memory_order_acquire);
    if (generation == taken_ || !TryRead(generation, out))
        return false;
    taken_ = generation;
    return true;
}

} // namespace corvalen
