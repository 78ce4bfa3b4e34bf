// CTest runs each test of these suites on its own. A test skipped because
// its host cannot start here ends the program with the status CTest is told
// means "skipped", so the run shows it as skipped rather than passed.

#include <gtest/gtest.h>

namespace {
constexpr int kSkipped = 77; // SKIP_RETURN_CODE in CMakeLists.txt
}

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    const int status = RUN_ALL_TESTS();
    const auto* unit = ::testing::UnitTest::GetInstance();
    if (status == 0 && unit->skipped_test_count() > 0 && unit->successful_test_count() == 0)
        return kSkipped;
    return status;
}
