#pragma once

// The editor's measuring thread. The UI thread asks for the decay of the
// settings it holds and goes on; the worker renders and measures (for a
// room of a few seconds, a fraction of a second) and leaves the answer for
// the UI thread to pick up at its next idle. A request made while one is
// measured makes that one stale: it stops between blocks and the newest
// settings are measured next. The UI thread never waits on the work: the
// lock guards two small copies, never the measuring.

#include "formats/editor/DecayMeasure.h"

#include <atomic>
#include <memory>

namespace corvalen::editor {

struct DecayResult {
    analysis::DecayReport report;
    DecaySettings settings;
    double seconds = 0.0; // how long it took, rendering and analysis
};

class DecayWorker {
public:
    DecayWorker();
    ~DecayWorker();
    DecayWorker(const DecayWorker&) = delete;
    DecayWorker& operator=(const DecayWorker&) = delete;

    void Request(const DecaySettings& settings);
    // The newest answer, if one came since the last call; and in awaited,
    // whether an answer to a request made since is still to come (a
    // measurement that fails is not awaited: nothing would come of it).
    std::unique_ptr<DecayResult> Take(bool* awaited = nullptr);

    // The thread's loop (public for the Windows thread entry).
    void Run();

private:
    struct Shared;

    std::unique_ptr<Shared> shared_;
};

} // namespace corvalen::editor
