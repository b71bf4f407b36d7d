#pragma once

namespace tessera {

// How far the allocator grows its heaps at a time. A start allocates tens of megabytes on a dozen
// threads within some 30 ms; grown a few pages at a time, as it is by default, every step changes
// the address space under the lock that every thread's page faults take too, and a thousand such
// steps held the first frame up by some 2 ms.
namespace HeapGrowth {

// Grows every heap by a megabyte at a time. At the start of main, before any thread runs: each
// thread's heap takes its first size when it is made.
void startUp();
// Back to the allocator's own steps, once the launcher has shown: freed memory above the steps
// goes back to the system as before. Blocks of 128 kB and more keep being mapped apart, as
// they are before glibc learns the program's own sizes.
void settle();

}

}
