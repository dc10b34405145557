// The main of the test programs that need nothing set up before their tests.
#include <gtest/gtest.h>

#include "tests/support/TestRun.h"

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    return RunAllTestsAlone();
}
