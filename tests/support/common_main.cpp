// The main of a test program that links the common library without a
// deliverable: the service tables get their defaults, as a deliverable's
// process attach gives them, before any test runs, and what the library
// keeps for the process is forgotten with each test machine.
#include "common/wiring.h"
#include "support/test_machine.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    vexl::InstallDefaultServices();
    vexl::test::ForgetWhenAMachineGoes(&vexl::ForgetProcessState);
    return RUN_ALL_TESTS();
}
