#include "base/http/WebRequest.h"

#include <gmock/gmock.h>

#include <filesystem>

#include "tests/support/CarryingFile.h"
#include "tests/support/Files.h"
#include "tests/support/FtpServer.h"
#include "tests/support/HttpStandIn.h"
#include "tests/support/NginxServer.h"
#include "tests/support/Process.h"
#include "tests/support/RequireRoot.h"
#include "tests/support/SambaServer.h"
#include "tests/support/ScopedSettings.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/TestCertificates.h"

using namespace std::string_literals;
using namespace testsupport;

namespace zantobase {
namespace {

class WebRequest : public testing::Test {
protected:
    WebRequest() { m_request.m_url = m_server.Url("/page"); }

    // Built from the whole buffer, so NUL bytes, including the one that ends an answer, show in
    // comparisons.
    std::string Response() const { return {m_request.m_response.begin(), m_request.m_response.end()}; }

    HttpStandIn m_server;
    CWebRequest m_request;
    std::string m_body;
};

TEST_F(WebRequest, GetAppendsTheBodyOfAnyStatus) {
    // The s suffix keeps the NUL inside the literal; a plain C string would end at "bro" and hide
    // a body that was cut there.
    m_server.Route("GET", "/page", HttpAnswer::Status(500, "bro\0ken"s));
    m_body = "kept ";
    EXPECT_TRUE(m_request.Get(m_body));
    EXPECT_EQ(m_body, "kept bro\0ken"s);
    EXPECT_EQ(m_server.Requests().at(0).Header("user-agent"), "Zanto");
}

TEST_F(WebRequest, GetFollowsFiveRedirectsButNotSix) {
    m_server.Route("GET", "/page", HttpAnswer::Ok("arrived"));
    // Five redirects use up the allowance, and the sixth request reaches the route.
    m_server.FailWith(HttpAnswer::Redirect("/page"), 5);
    EXPECT_TRUE(m_request.Get(m_body));
    EXPECT_EQ(m_body, "arrived");

    // Now the sixth request is answered by a redirect too, which is one more than Get follows.
    m_server.FailWith(HttpAnswer::Redirect("/page"), 6);
    EXPECT_FALSE(m_request.Get(m_body));
}

TEST_F(WebRequest, PostJsonKeepsTheLastAnswerAndFollowsNoRedirect) {
    m_server.Route("POST", "/page", [](const HttpRequest& request) { return HttpAnswer::Ok(request.body); });
    ASSERT_TRUE(m_request.Get(m_body));  // Its options must not linger.
    // Forgets the GET, so that the list below holds the two posts and index 1 is the redirected
    // one.
    m_server.ClearRequests();

    EXPECT_TRUE(m_request.PostJson(R"({"a":1})"));
    // The buffer holds one NUL more than the body: seven characters of JSON and then the
    // terminator.
    EXPECT_EQ(Response(), "{\"a\":1}\0"s);
    m_server.FailWith(HttpAnswer::Redirect("/elsewhere"));
    // The redirect counts as an answer: the call succeeds, its body replaces the JSON of the post
    // before, and no request goes to /elsewhere.
    EXPECT_TRUE(m_request.PostJson(""));

    EXPECT_EQ(Response(), "moved\0"s);
    const std::vector<HttpRequest> requests = m_server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].method, "POST");
    EXPECT_EQ(requests[1].Header("content-type"), "application/json");
    EXPECT_EQ(requests[1].Header("content-length"), "0");
    // The GET and both posts share one connection, so changing the method must not cost a new one.
    EXPECT_EQ(m_server.ConnectionCount(), 1);
}

TEST_F(WebRequest, TheTimeoutEndsAStalledTransfer) {
    m_server.FailWith(HttpAnswer::Stall());
    // The limit is in seconds, and the stalled answer would otherwise hold the test.
    m_request.m_timeout = 1;
    EXPECT_FALSE(m_request.PostJson("{}"));
    // Even without an answer the buffer holds its terminator, so a reader of it finds an empty
    // string.
    EXPECT_EQ(Response(), "\0"s);
}

TEST_F(WebRequest, DownloadReplacesAFileOnlyByAWholeAnswer) {
    WriteFile("images/earlier.jpg", "earlier");
    // A redirect that is not followed, such as one without a Location, is no image either.
    for (const HttpAnswer& failure :
         {HttpAnswer::Status(404, "error page"), HttpAnswer::Status(302, "<html>moved</html>"),
          HttpAnswer::Status(300, "choices"), HttpAnswer::Status(304), HttpAnswer::BreakOff("half"),
          HttpAnswer::Raw("HTTP/1.1 200 OK\r\nContent-Le"), HttpAnswer::Raw("")}) {
        m_server.FailWith(failure);
        // One target exists and the other does not, so a failure may neither damage a file nor
        // create one.
        for (const char* path : {"images/earlier.jpg", "images/new.jpg"}) {
            m_request.m_filePath = path;
            EXPECT_FALSE(m_request.DownloadFile()) << failure.status << " " << failure.body;
        }
    }
    EXPECT_EQ(ReadFile("images/earlier.jpg"), "earlier");
    // A single entry means that neither new.jpg nor a leftover draft is there.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator("images"), {}), 1);

    m_server.FailWith(HttpAnswer::Ok("later"));
    // The first path has no folder. /dev/full can be opened but refuses each write for lack of
    // space, so the write error has to reach the result.
    for (const char* unwritable : {"missing/a.jpg", "/dev/full"}) {
        m_request.m_filePath = unwritable;
        EXPECT_FALSE(m_request.DownloadFile()) << unwritable;
    }
    m_request.m_filePath = "images/earlier.jpg";
    // Success is not tied to status 200: a 203 with a complete body is saved as well.
    for (const HttpAnswer& whole : {HttpAnswer::Ok("later"), HttpAnswer::Status(203, "from a proxy")}) {
        m_server.FailWith(whole);
        EXPECT_TRUE(m_request.DownloadFile()) << whole.status;
        EXPECT_EQ(ReadFile("images/earlier.jpg"), whole.body);
    }
}

TEST_F(WebRequest, DownloadWhereTheFolderTakesNoNewNamesKeepsTheEarlierFileUnlessAllOfItFits) {
    REQUIRE_ROOT("small disks, one on a loop device, and downloads as another user");
    const std::string image(12'000, 'x');  // more than the earlier file's room and the 4 KiB left
    // An error page and a broken transfer must fail even with room; a whole image is saved just
    // where it fits.
    const struct {
        bool full;
        HttpAnswer answer;
        bool saved;
    } cases[] = {{false, HttpAnswer::Status(404, "error page"), false},
                 {false, HttpAnswer::BreakOff("half"), false},
                 {true, HttpAnswer::Ok(image), false},
                 {false, HttpAnswer::Ok(image), true}};
    for (const DiskKind kind : {DiskKind::Tmpfs, DiskKind::Ext4}) {
        for (const auto& [full, answer, saved] : cases) {
            SCOPED_TRACE(answer.body.substr(0, 10) + ", " + NameOf(kind) +
                         (full ? ", too little room" : ", with room"));
            // A fresh disk for each case, so that neither the filler nor an earlier download
            // changes the room.
            const SmallDisk disk(kind);
            m_request.m_filePath = disk / "locked/a.jpg";
            WriteFileInLockedFolder(m_request.m_filePath, "earlier");
            if (full) {
                disk.Fill("filler", 4096);  // A file system may give part of what is asked for.
            }
            m_server.FailWith(answer);
            // The comparison is made inside the call, so true means the result was the expected
            // one, whether success or failure.
            EXPECT_TRUE(RunAsNobody([&] { return m_request.DownloadFile() == saved; }));
            EXPECT_TRUE(ReadFile(m_request.m_filePath) == (saved ? image : "earlier"));
        }
    }
}

TEST_F(WebRequest, DownloadKeepsWhatTheEarlierFileCarriedAndWritesEachOfItsNames) {
    REQUIRE_ROOT("a loop-device disk, and downloads as another user");
    m_server.Route("GET", "/page", HttpAnswer::Ok("later"));
    for (const Carrying carrying : kCarryings) {
        SCOPED_TRACE(NameOf(carrying));
        const SmallDisk disk(DiskKind::Ext4);
        const CarryingFile earlier = WriteCarryingFile(disk, carrying, "a.jpg", "earlier");
        // Taken before the download, to be compared with what the file carries afterwards.
        const std::string carried = DescribeCarried(earlier.path);
        m_request.m_filePath = earlier.path;
        EXPECT_TRUE(RunAsNobody([&] { return m_request.DownloadFile(); }));
        EXPECT_EQ(ReadFile(earlier.path), "later");
        EXPECT_EQ(DescribeCarried(earlier.path), carried);
        // The other names must show the new content too, so a new file put under just one of them
        // would not do.
        for (const std::string& name : earlier.otherNames) {
            EXPECT_EQ(ReadFile(name), "later") << name;
        }
        // The file and its other names are all that may be in the folder; one more entry would be
        // a draft left behind.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(disk / "media"), {}),
                  std::ssize(earlier.otherNames) + 1);
    }
}

TEST_F(WebRequest, DownloadStreamsSoThatMemoryDoesNotGrowWithTheAnswer) {
    REQUIRE_ROOT("downloads as another user");
    constexpr size_t kMebibyte = 1 << 20;
    const NginxServer nginx;
    WriteFile(nginx.File("/large.jpg"));
    // Growing the empty file makes 256 MiB of zeros without writing them.
    std::filesystem::resize_file(nginx.File("/large.jpg"), 256 * kMebibyte);
    m_request.m_url = nginx.Url("/large.jpg");
    // A folder that takes a draft beside the earlier file, and one where the earlier file takes the content.
    const TempFolder folder;
    WriteFile(folder / "open/a.jpg", "earlier");
    std::filesystem::permissions(folder / "open", std::filesystem::perms::all);
    GiveToNobody(folder / "open/a.jpg");
    WriteFileInLockedFolder(folder / "locked/a.jpg", "earlier");
    for (const char* target : {"open/a.jpg", "locked/a.jpg"}) {
        SCOPED_TRACE(target);
        m_request.m_filePath = folder / target;
        const std::optional<size_t> peak =
            PeakResidentBytesAsNobody([&] { return m_request.DownloadFile(); });
        ASSERT_TRUE(peak.has_value());
        // The bound is a quarter of the answer, so holding the whole body in memory at any moment
        // would exceed it.
        EXPECT_LT(*peak, 64 * kMebibyte);
        EXPECT_EQ(std::filesystem::file_size(m_request.m_filePath), 256 * kMebibyte);
    }
}

TEST_F(WebRequest, DownloadOntoAShareOpensTheFileOnlyForAWholeAnswer) {
    REQUIRE_ROOT(SambaServer::kNeedsRoot);
    const SambaServer samba;
    // This folder is what the share serves, so the test can prepare and read the file locally
    // while the request goes through the UNC path.
    WriteFile(samba.GuestFolder() + "a.jpg", "earlier");
    m_request.m_filePath = R"(\\127.0.0.1\public\a.jpg)";
    for (const HttpAnswer& failure : {HttpAnswer::Status(404, "error page"), HttpAnswer::BreakOff("half")}) {
        m_server.FailWith(failure);
        EXPECT_FALSE(m_request.DownloadFile()) << failure.body;
        // An earlier file that had been opened for overwriting before the answer was complete
        // would be empty by now.
        EXPECT_EQ(ReadFile(samba.GuestFolder() + "a.jpg"), "earlier");
    }
    m_server.FailWith(HttpAnswer::Ok("later"));
    EXPECT_TRUE(m_request.DownloadFile());
    EXPECT_EQ(ReadFile(samba.GuestFolder() + "a.jpg"), "later");
}

TEST_F(WebRequest, SpeaksOnlyHttpEvenAfterARedirect) {
    const FtpServer ftp;
    WriteFile(ftp.File("/private"), "private");
    m_server.FailWith(HttpAnswer::Redirect(ftp.Url("/private")));
    m_request.m_filePath = "copy";
    // The first two URLs name another protocol outright. The third is HTTP and is redirected to
    // the FTP file, so the protocols allowed after a redirect matter as well.
    for (const std::string& url : {"file://" + ftp.File("/private"), ftp.Url("/private"), m_server.Url()}) {
        m_request.m_url = url;
        EXPECT_FALSE(m_request.Get(m_body)) << url;
        EXPECT_FALSE(m_request.DownloadFile()) << url;
    }
    EXPECT_EQ(m_body, "");
}

TEST_F(WebRequest, VerifiesCertificateAndHostName) {
    TestCertificates certificates;
    const HttpStandIn server({.certificateFile = certificates.IssueServer()});
    // The same authority issues both certificates, so the impostor differs by the host name alone.
    const HttpStandIn impostor({.certificateFile = certificates.IssueServer("DNS:elsewhere.invalid")});
    m_request.m_url = server.Url();
    EXPECT_FALSE(m_request.PostJson("{}"));

    // The first post failed because nothing vouched for the issuer. The setting names its
    // certificate, and the next post on the same request object already heeds it.
    const ScopedSettings settings{{"CINEDEX_CA_FILE", certificates.CaFile()}};
    EXPECT_TRUE(m_request.PostJson("{}"));
    m_request.m_url = impostor.Url();
    EXPECT_FALSE(m_request.PostJson("{}"));
}

}  // namespace
}  // namespace zantobase
