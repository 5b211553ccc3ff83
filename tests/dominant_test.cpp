// Forward calculation internals.
#include "engine/dominant.h"
#include "test_support.h"
