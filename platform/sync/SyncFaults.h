#pragma once

// Faults a test can inject into object creation, to reach the paths where the system finds no
// event or thread.

namespace win
{

class SyncFaults
{
public:
    // The next n CreateEvent calls fail; the next n thread creations fail.
    static void FailEventCreations(int n);
    static void FailThreadCreations(int n);
    static void Reset();

    static bool TakeEventFailure();
    static bool TakeThreadFailure();
};

} // namespace win
