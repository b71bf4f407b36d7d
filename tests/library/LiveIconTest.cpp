#include "library/LiveIcon.h"
#include <gtest/gtest.h>
using namespace tessera;
TEST(LiveIcon, Placeholder) {}
