#pragma once

#include <memory>
#include <string>

namespace testsupport {

/// A certificate authority made on the spot. Each certificate it issues is one PEM file that holds
/// the certificate and its private key. Failures throw std::runtime_error.
class TestCertificates {
public:
    /// Keeps its files in `folder`, which is created. All paths it gives are absolute.
    explicit TestCertificates(const std::string& folder = "certificates");
    ~TestCertificates();

    /// The authority's own certificate: what a peer has to trust.
    const std::string& CaFile() const { return m_caFile; }

    /// A server's file. `names` lists the names it is good for, in OpenSSL's notation.
    std::string IssueServer(const std::string& names = "DNS:localhost,IP:127.0.0.1");

    /// A client's file; the key is encrypted when there is a `passPhrase`.
    std::string IssueClient(const std::string& commonName = "client", const std::string& passPhrase = "");

private:
    struct Identity;

    std::string SignAndSave(const Identity& identity, std::string passPhrase);

    std::string m_folder;
    std::string m_caFile;
    int m_issued = 0;
    std::unique_ptr<Identity> m_authority;
};

}  // namespace testsupport
