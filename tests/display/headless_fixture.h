#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "headless_session.h"

// A GoogleTest fixture around HeadlessSession. The display is installed in SetUp;
// a failing test leaves PNGs of its windows behind; TearDown quits the application.
class HeadlessTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    HeadlessSession& Session() { return *fSession; }
    HeadlessDisplay& Display() { return fSession->Display(); }
    bool Idle() { return fSession->Idle(); }

private:
    std::unique_ptr<HeadlessSession> fSession;
};
