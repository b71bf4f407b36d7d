#pragma once

namespace tessera {

// The scheduling of worker threads.
namespace ThreadPriority {

// The niceness of background work that gives way to whatever the user is doing.
constexpr int kUtilityNiceness = 10;

// Lowers the calling thread to the utility niceness, unless it is already as low. Linux keeps a
// niceness per thread, and a thread may raise it but not lower it again, so only threads kept for
// such work call this.
void lowerToUtility();

}

}
