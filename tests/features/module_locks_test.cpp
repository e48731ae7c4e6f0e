// The settings lock page.
#include "ui/features/module_locks.h"

#include <gtest/gtest.h>
