#pragma once

// One line of progress on stderr, redrawn in place; only when stderr is a
// terminal, not asked to be quiet, and the job has run longer than a moment.

#include <chrono>

namespace corvalen::cli {

class Progress {
public:
    // inputSeconds: 0 when the input's length is not known.
    Progress(bool wanted, double inputSeconds);
    ~Progress();
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    void Input(double seconds);
    // A tail that runs until its level falls below the floor.
    void Tail(double seconds, double levelDb, double floorDb);
    // A tail of a length given.
    void FixedTail(double seconds, double totalSeconds);
    void Finish();

private:
    bool Due();

    using Clock = std::chrono::steady_clock;
    bool enabled_;
    bool shown_ = false;
    double inputSeconds_;
    Clock::time_point start_;
    Clock::time_point last_;
};

} // namespace corvalen::cli
