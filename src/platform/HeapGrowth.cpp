#include "platform/HeapGrowth.h"

#include <malloc.h>

namespace tessera::HeapGrowth {

namespace {

constexpr int kStartUpStep = 1 << 20;
// glibc's own value.
constexpr int kSettledStep = 128 << 10;

}

void startUp()
{
    // Without effect where it fails: the heaps keep growing in small steps.
    (void)mallopt(M_TOP_PAD, kStartUpStep);
}

void settle()
{
    (void)mallopt(M_TOP_PAD, kSettledStep);
}

}
