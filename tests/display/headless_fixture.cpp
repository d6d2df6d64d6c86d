#include "headless_fixture.h"

#include <string>

void HeadlessTest::SetUp()
{
    fSession = std::make_unique<HeadlessSession>();
}

void HeadlessTest::TearDown()
{
    if (HasFailure()) {
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "." + info->name();
        for (char& c : name) {
            if (c == '/')
                c = '_';
        }
        fSession->DumpWindows(name);
    }
    EXPECT_TRUE(fSession->Quit());
    fSession.reset();
}
