/*
 * Creates a certificate authority in memory and issues certificates signed by it as PEM files. An
 * Identity pairs a key with its certificate; its extensions are added first, then the authority
 * signs it, and only then is it written out. The counter m_issued supplies both the serial numbers
 * and the file names, so the names do not repeat within one object.
 */
#include "tests/support/TestCertificates.h"

#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <filesystem>
#include <stdexcept>

namespace testsupport {
namespace {

constexpr long kDaySeconds = 24 * 60 * 60;

void Check(bool succeeded, const std::string& step) {
    if (!succeeded) {
        throw std::runtime_error("test certificates: cannot " + step);
    }
}

// Opens the file for writing and empties it if it exists. The returned owner closes it.
std::unique_ptr<BIO, decltype(&BIO_free_all)> CreateFile(const std::string& path) {
    BIO* file = BIO_new_file(path.c_str(), "w");
    Check(file, "create " + path);
    return {file, BIO_free_all};
}

}  // namespace

/// A new key, and a certificate for it that is good from yesterday until tomorrow.
struct TestCertificates::Identity {
    Identity(const std::string& commonName, long serial) {
        // Both members are initialised before this body runs, so one check covers a failure of
        // either.
        Check(key && certificate, "make a key");
        X509* x509 = certificate.get();
        // Extensions are allowed only in version 3.
        X509_set_version(x509, X509_VERSION_3);
        ASN1_INTEGER_set(X509_get_serialNumber(x509), serial);
        X509_gmtime_adj(X509_getm_notBefore(x509), -kDaySeconds);
        X509_gmtime_adj(X509_getm_notAfter(x509), kDaySeconds);
        X509_set_pubkey(x509, key.get());
        // The first -1 has OpenSSL measure the string, the second appends the entry.
        X509_NAME_add_entry_by_txt(X509_get_subject_name(x509), "CN", MBSTRING_UTF8,
                                   reinterpret_cast<const unsigned char*>(commonName.c_str()), -1, -1, 0);
    }

    void AddExtension(int id, const std::string& value) {
        const std::unique_ptr<X509_EXTENSION, decltype(&X509_EXTENSION_free)> extension(
            X509V3_EXT_conf_nid(nullptr, nullptr, id, value.c_str()), X509_EXTENSION_free);
        // X509_add_ext stores a copy, so the extension made here is still ours to free.
        Check(extension && X509_add_ext(certificate.get(), extension.get(), -1), "add " + value);
    }

    // Signs `subject` with this identity's key. The issuer's name goes in first because the
    // signature covers it, and for the same reason nothing may be changed in the certificate
    // afterwards.
    void Sign(const Identity& subject) const {
        X509_set_issuer_name(subject.certificate.get(), X509_get_subject_name(certificate.get()));
        Check(X509_sign(subject.certificate.get(), key.get(), EVP_sha256()) > 0, "sign");
    }

    // An elliptic-curve key is made in a moment, unlike an RSA key.
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key{EVP_EC_gen("P-256"), EVP_PKEY_free};
    std::unique_ptr<X509, decltype(&X509_free)> certificate{X509_new(), X509_free};
};

// m_issued is declared before m_authority and is therefore already 0 here: the authority gets
// serial 1, and the first certificate issued is 2.pem.
TestCertificates::TestCertificates(const std::string& folder)
    : m_folder(std::filesystem::absolute(folder)),
      m_caFile(m_folder + "/ca.pem"),
      m_authority(std::make_unique<Identity>("Cinedex test authority", ++m_issued)) {
    std::filesystem::create_directories(m_folder);
    m_authority->AddExtension(NID_basic_constraints, "critical,CA:TRUE");
    // Signed by itself, the authority is the root of its chain.
    m_authority->Sign(*m_authority);
    Check(PEM_write_bio_X509(CreateFile(m_caFile).get(), m_authority->certificate.get()),
          "write " + m_caFile);
}

// Defined here because destroying m_authority needs the complete Identity.
TestCertificates::~TestCertificates() = default;

std::string TestCertificates::IssueServer(const std::string& names) {
    Identity server("server", ++m_issued);
    server.AddExtension(NID_ext_key_usage, "serverAuth");
    server.AddExtension(NID_subject_alt_name, names);
    return SignAndSave(server, "");
}

std::string TestCertificates::IssueClient(const std::string& commonName, const std::string& passPhrase) {
    Identity client(commonName, ++m_issued);
    client.AddExtension(NID_ext_key_usage, "clientAuth");
    return SignAndSave(client, passPhrase);
}

// `passPhrase` is taken by value since OpenSSL wants a pointer to non-const data. With no callback
// given, it reads that pointer as a zero-terminated pass phrase; without a cipher the key is
// written in the clear.
std::string TestCertificates::SignAndSave(const Identity& identity, std::string passPhrase) {
    m_authority->Sign(identity);
    const std::string path = m_folder + "/" + std::to_string(m_issued) + ".pem";
    const auto file = CreateFile(path);
    const EVP_CIPHER* cipher = passPhrase.empty() ? nullptr : EVP_aes_128_cbc();
    Check(PEM_write_bio_X509(file.get(), identity.certificate.get()) &&
              PEM_write_bio_PrivateKey(file.get(), identity.key.get(), cipher, nullptr, 0, nullptr,
                                       passPhrase.data()),
          "write " + path);
    return path;
}

}  // namespace testsupport
