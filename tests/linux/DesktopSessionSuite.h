#pragma once
// One test desktop, and the Linux backend on it, shared by every test of a
// suite: the accessibility library connects to one bus per process, and a
// desktop with real applications takes seconds to start. A suite derives
// from DesktopSessionSuite<itself>, starts what it needs in its
// SetUpTestSuite and calls stopDesktop() in its TearDownTestSuite; each test
// is skipped where no X server can start and fails where the rest did not.

#include "DesktopSession.h"

#include "platform/Platform.h"
#include "platform/linux/LinuxBackend.h"

#include <QString>

#include <gtest/gtest.h>

namespace tipwell::testing {

template <typename Suite>
class DesktopSessionSuite : public ::testing::Test {
protected:
    // Starts the suite's desktop; false, with the reason kept, when it cannot.
    static bool startDesktop(const DesktopOptions& options = {}) {
        ensureApplication();
        QString why;
        session_ = DesktopSession::start(&why, &noXServer_, options).release();
        if (!session_) {
            setupFailure_ = why;
            return false;
        }
        return true;
    }

    // Connects the backend to the desktop and makes it the current platform;
    // false, with the reason kept, when it does not connect.
    static bool startBackend() {
        backend_ = LinuxBackend::start(session_->display()).release();
        if (!backend_) {
            setupFailure_ = QStringLiteral("the backend did not connect");
            return false;
        }
        platform_ = new ScopedPlatform(backend_->platform());
        return true;
    }

    // The backend, then the desktop and what still runs on it.
    static void stopDesktop() {
        delete platform_;
        delete backend_;
        delete session_;
        platform_ = nullptr;
        backend_ = nullptr;
        session_ = nullptr;
    }

    void SetUp() override {
        if (!session_ && noXServer_) GTEST_SKIP() << "No X server could be started here: " << setupFailure_.toStdString();
        ASSERT_TRUE(setupFailure_.isEmpty()) << setupFailure_.toStdString();
    }

    static inline DesktopSession* session_ = nullptr;
    static inline LinuxBackend* backend_ = nullptr;
    static inline ScopedPlatform* platform_ = nullptr;
    static inline bool noXServer_ = false;
    static inline QString setupFailure_;
};

}  // namespace tipwell::testing
