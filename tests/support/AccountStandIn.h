#pragma once

#include <string>
#include <vector>

#include "tests/support/HttpStandIn.h"

namespace testsupport {

/// The account service, over TLS, with one account. Says 404 to any other login or form of request.
class AccountStandIn : public HttpStandIn {
public:
    static constexpr char kUser[] = "a b+c";
    static constexpr char kPassword[] = "open&sesame";

    struct Device {
        std::string ip;
        std::string uuid;
        std::string name;
    };

    /// `certificateFile` comes from TestCertificates::IssueServer().
    explicit AccountStandIn(const std::string& certificateFile);

    /// What the account lists from now on; nothing at first.
    void SetDevices(const std::vector<Device>& devices);

    /// The value for CINEDEX_ACCOUNT_HOST.
    std::string Host() const { return "127.0.0.1:" + std::to_string(Port()); }
};

}  // namespace testsupport
