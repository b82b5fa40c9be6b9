// CCurlFile against nginx and vsftpd.

#include <gmock/gmock.h>
#include <utime.h>

#include <cerrno>
#include <filesystem>

#include "base/http/CurlFile.h"
#include "tests/support/FtpServer.h"
#include "tests/support/NginxServer.h"
#include "tests/support/ScopedSettings.h"
#include "tests/support/TestCertificates.h"

using namespace testsupport;
using testing::HasSubstr;
using zantobase::CURL;

namespace zantofs {
namespace {

constexpr int kPeerFailedVerification = 60;
constexpr time_t kModifyTime = 1'500'000'000;

/// About a megabyte in which no stretch occurs twice.
std::string MakeContent() {
    std::string content;
    for (int i = 0; i < 150'000; ++i) {
        content += std::to_string(i) + '\n';
    }
    return content;
}

class CurlFileServers : public testing::Test {
protected:
    void Publish(const std::string& path) const {
        WriteFile(path, m_content);
        const utimbuf times{kModifyTime, kModifyTime};
        utime(path.c_str(), &times);
    }

    std::string Read(size_t count) {
        std::string bytes(count, '\0');
        size_t filled = 0;
        for (int32_t got = 0; (got = m_file.Read(bytes.data() + filled, count - filled)) > 0;) {
            filled += got;
        }
        return bytes.substr(0, filled);
    }

    void ExpectFetch(const std::string& url) {
        std::string body;
        EXPECT_TRUE(m_file.Fetch(url, "", body)) << url << ": " << m_file.GetLastCurlCode();
        EXPECT_TRUE(body == m_content) << url;
    }

    void ExpectSeeks(const std::string& url) {
        ASSERT_TRUE(m_file.Open(CURL(url)));
        ASSERT_EQ(m_file.GetLength(), m_size);
        for (const int64_t target : {int64_t{10}, int64_t{20'000}, int64_t{700'000}, int64_t{5}, m_size - 3,
                                     m_size, int64_t{0}, m_size}) {
            ASSERT_EQ(m_file.Seek(target, SEEK_SET), target);
            EXPECT_EQ(Read(100), m_content.substr(target, 100)) << target;
            EXPECT_EQ(m_file.GetLength(), m_size);
        }
        EXPECT_EQ(m_file.Seek(1, SEEK_END), -1);
        EXPECT_EQ(m_file.Seek(-1, SEEK_SET), -1);
        EXPECT_EQ(m_file.Seek(INT64_MAX, SEEK_CUR), -1);
        EXPECT_EQ(m_file.Seek(-300'000, SEEK_CUR), m_size - 300'000);
        EXPECT_TRUE(Read(m_size) == m_content.substr(m_size - 300'000));
        m_file.Close();
    }

    void ExpectProbes(const std::string& url) {
        FileStat status;
        ASSERT_EQ(m_file.Stat(CURL(url), &status), 0);
        EXPECT_EQ(status.size, m_size);
        EXPECT_EQ(status.modifyTime, kModifyTime);
        EXPECT_EQ(status.mode, platform::kModeRegular);
        EXPECT_TRUE(m_file.Exists(CURL(url)));

        EXPECT_EQ(m_file.Stat(CURL(url + "-missing"), &status), -1);
        errno = 0;
        EXPECT_FALSE(m_file.Exists(CURL(url + "-missing")));
        EXPECT_EQ(errno, ENOENT);
        EXPECT_FALSE(m_file.Open(CURL(url + "-missing")));
        m_file.Close();
    }

    const std::string m_content = MakeContent();
    const int64_t m_size = m_content.size();
    CCurlFile m_file;
};

TEST_F(CurlFileServers, HttpSeeksByRangesBehindARedirect) {
    const NginxServer nginx({.serverText = "location = /moved { return 302 /film; }"});
    Publish(nginx.File("/film"));
    ExpectSeeks(nginx.Url("/moved"));
    ExpectProbes(nginx.Url("/moved"));

    WriteFile(nginx.File("/index.html"), "<p>");
    FileStat status;
    ASSERT_EQ(m_file.Stat(CURL(nginx.Url("/")), &status), 0);
    EXPECT_TRUE(status.IsDirectory());
}

TEST_F(CurlFileServers, EncodedAndChunkedAnswersAreReadWholeAndHaveNoSize) {
    const NginxServer nginx({.serverText = "location /gzip { gzip on; gzip_types *; }"
                                           "location /stored { gzip_static on; }"
                                           "location /chunked { ssi on; ssi_types *; }"});
    for (const char* path : {"/gzip", "/stored", "/chunked", "/plain"}) {
        Publish(nginx.File(path));
    }
    // Its length is announced, and is far less than the content's.
    ASSERT_EQ(RunCommand({"gzip", nginx.File("/stored")}).exitCode, 0);

    for (const char* path : {"/gzip", "/stored", "/chunked", "/plain|Encoding=gzip"}) {
        SCOPED_TRACE(path);
        ExpectFetch(nginx.Url(path));
        ASSERT_TRUE(m_file.Open(CURL(nginx.Url(path))));
        EXPECT_EQ(m_file.GetLength(), 0);
        EXPECT_EQ(m_file.Seek(0, SEEK_END), -1);
        // Short steps ahead need no new request, wherever the buffered bytes end.
        for (int64_t target = 30'000; target <= 300'000; target += 30'000) {
            ASSERT_EQ(m_file.Seek(target, SEEK_SET), target);
        }
        EXPECT_EQ(m_file.Seek(0, SEEK_SET), -1);
        EXPECT_TRUE(Read(m_size) == m_content.substr(300'000));
        m_file.Close();
    }
    ExpectProbes(nginx.Url("/gzip"));
}

TEST_F(CurlFileServers, ReadsOfAnySizeKeepTheOrderOfTheBytes) {
    // Compression makes libcurl hand over far more than was asked for, which waits in two places.
    const NginxServer nginx({.serverText = "location /gzip { gzip on; gzip_types *; }"});
    for (const char* path : {"/gzip", "/plain"}) {
        SCOPED_TRACE(path);
        Publish(nginx.File(path));
        ASSERT_TRUE(m_file.Open(CURL(nginx.Url(path))));
        std::string bytes;
        const size_t sizes[] = {1, 4096, 70'000, 1 << 20, 7};
        for (size_t step = 0;; ++step) {
            std::string part(sizes[step % std::size(sizes)], '\0');
            const int32_t got = m_file.Read(part.data(), part.size());
            if (got <= 0) {
                break;
            }
            bytes.append(part, 0, got);
        }
        EXPECT_TRUE(bytes == m_content) << bytes.size();
        m_file.Close();
    }
}

TEST_F(CurlFileServers, HttpsVerifiesCertificateAndHostName) {
    TestCertificates certificates;
    const NginxServer nginx({.certificateFile = certificates.IssueServer("IP:127.0.0.1")});
    Publish(nginx.File("/film"));
    const auto resultOfFetch = [](const std::string& url) {
        CCurlFile file;
        std::string body;
        return file.Fetch(url, "", body) ? 0 : file.GetLastCurlCode();
    };
    EXPECT_EQ(resultOfFetch(nginx.Url("/film")), kPeerFailedVerification);

    const ScopedSettings settings{{"CINEDEX_CA_FILE", certificates.CaFile()}};
    EXPECT_EQ(resultOfFetch("https://localhost:8080/film"), kPeerFailedVerification);
    ExpectFetch(nginx.Url("/film"));
    ExpectSeeks(nginx.Url("/film"));
}

TEST_F(CurlFileServers, FtpReadsSeeksAndProbesAnyName) {
    const FtpServer ftp;
    const std::string path = "/old films/Brücke 100%.ts";
    Publish(ftp.File(path));
    ExpectFetch(ftp.Url(path));
    ExpectSeeks(ftp.Url(path));
    ExpectProbes(ftp.Url(path));

    ExpectFetch(ftp.Url(path + "?active"));
    EXPECT_THAT(ftp.Log(), testing::ContainsRegex("\"(EPRT|PORT) "));
}

TEST_F(CurlFileServers, FtpKeepsThePositionWhenARestartIsRefused) {
    const FtpServer ftp;
    Publish(ftp.File("/film"));
    ASSERT_TRUE(m_file.Open(CURL(ftp.Url("/film"))));
    ASSERT_EQ(Read(100), m_content.substr(0, 100));
    // FTP has one transfer at a time, so the refused one has ended the one that ran.
    std::filesystem::rename(ftp.File("/film"), ftp.File("/away"));
    EXPECT_EQ(m_file.Seek(150'000, SEEK_SET), -1);
    EXPECT_EQ(m_file.GetPosition(), 100);
    EXPECT_EQ(m_file.GetLength(), m_size);
    char byte = 0;
    EXPECT_EQ(m_file.Read(&byte, 1), -1) << "the end of the file is still far";

    std::filesystem::rename(ftp.File("/away"), ftp.File("/film"));
    ASSERT_EQ(m_file.Seek(100, SEEK_SET), 100);
    EXPECT_EQ(Read(100), m_content.substr(100, 100));
}

TEST_F(CurlFileServers, FtpUsesTlsOnRequest) {
    TestCertificates certificates;
    const ScopedSettings settings{{"CINEDEX_CA_FILE", certificates.CaFile()}};
    const FtpServer ftp(certificates.IssueServer());
    Publish(ftp.File("/film"));
    EXPECT_FALSE(CCurlFile().Open(CURL(ftp.Url("/film"))));

    ExpectFetch(ftp.Url("/film?auth=TLS"));
    EXPECT_THAT(ftp.Log(), HasSubstr("\"AUTH TLS\""));
}

}  // namespace
}  // namespace zantofs
