#pragma once

#include <string>

#include "base/utils/Log.h"
#include "tests/support/Files.h"

namespace testsupport {

/// Opens the log of the code linked into the test, at debug level, until the end of the scope.
class CapturedLog {
public:
    CapturedLog() {
        zantobase::QMSLog::Close();
        zantobase::QMSLog::Init(m_folder.Path().c_str(), "test");
        zantobase::QMSLog::EnableDebugLevel();
    }
    ~CapturedLog() { zantobase::QMSLog::Close(); }

    std::string Text() const { return ReadFile(zantobase::QMSLog::GetFilePath()); }

private:
    TempFolder m_folder;
};

}  // namespace testsupport
