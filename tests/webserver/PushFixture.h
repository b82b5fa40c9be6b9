#pragma once

#include <string>

#include "tests/support/PushGatewayStandIn.h"
#include "tests/support/ScopedSettings.h"
#include "tests/support/TestCertificates.h"

/// The certificates and settings with which a push reaches a gateway that is built from `m_options`.
class PushFixture {
protected:
    const std::string kToken = "00112233445566778899aabbccddeeff0123456789abcdef0123456789abcdef";

    testsupport::TestCertificates m_authority;
    const std::string m_clientFile = m_authority.IssueClient("app", "sesame");
    testsupport::PushGatewayOptions m_options{m_authority.IssueServer("DNS:localhost"), m_authority.CaFile()};
    const testsupport::ScopedSettings m_settings{{"CINEDEX_PUSH_HOST", "localhost"},
                                                 {"CINEDEX_PUSH_PASSPHRASE_BASE64", "c2VzYW1l"},
                                                 {"CINEDEX_CA_FILE", m_authority.CaFile()}};
};
