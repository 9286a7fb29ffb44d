#pragma once

namespace raffle {

// Asks the system to give back memory the process holds but does not use; the banner
// does so on every tick. Behind an interface so tests count the requests.
class WorkingSetTrimmer {
public:
    virtual ~WorkingSetTrimmer() = default;
    virtual void trim() = 0;
};

// On Windows, the process's working set is emptied (pages come back on use). Elsewhere
// nothing is done: releasing free heap memory costs from microseconds to milliseconds
// depending on fragmentation, far too much to spend a hundred times a second on a tick
// that must stay smooth (see the trim benchmark).
class SystemWorkingSetTrimmer final : public WorkingSetTrimmer {
public:
    void trim() override;
};

} // namespace raffle
