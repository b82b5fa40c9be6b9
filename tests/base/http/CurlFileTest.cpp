// CCurlFile against scripted answers. CurlFileServersTest.cpp has it talk to real servers.

#include "base/http/CurlFile.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gmock/gmock.h>
#include <sys/mount.h>
#include <unistd.h>

#include <ctime>
#include <thread>

#include "base/platform/Sockets.h"
#include "tests/support/CapturedLog.h"
#include "tests/support/HttpStandIn.h"
#include "tests/support/Process.h"

using namespace testsupport;
using testing::HasSubstr;
using testing::Not;
using zantobase::CURL;

namespace zantofs {
namespace {

/// libcurl's results.
enum Result {
    kCouldNotConnect = 7,
    kPartialFile = 18,
    kHttpError = 22,
    kTooManyRedirects = 47,
    kGotNothing = 52,
};

HttpAnswer WithHeaders(std::string body, std::map<std::string, std::string> headers) {
    return {.body = std::move(body), .headers = std::move(headers)};
}

class CurlFile : public testing::Test {
protected:
    bool Fetch(const std::string& path = "/") { return m_file.Fetch(m_server.Url(path), "", m_body); }
    bool Open(const std::string& path = "/") { return m_file.Open(CURL(m_server.Url(path))); }
    HttpRequest LastRequest() const { return m_server.Requests().back(); }

    std::string UrlWithLogin(const std::string& path) const {
        return "http://ada:se%3acret@127.0.0.1:" + std::to_string(m_server.Port()) + path;
    }

    const std::string m_large = std::string(500'000, 'x');
    HttpStandIn m_server;
    CCurlFile m_file;
    std::string m_body;
};

TEST_F(CurlFile, FetchGetsAndPostsWithoutAWordInTheLog) {
    m_server.Route("GET", "/empty", HttpAnswer::Ok(""));
    m_server.Route("POST", "/echo", [](const HttpRequest& request) { return HttpAnswer::Ok(request.body); });
    const CapturedLog log;
    const std::string logBefore = log.Text();

    ASSERT_TRUE(CCurlFile().Fetch(m_server.Url("/echo"), m_large, m_body));
    EXPECT_TRUE(m_body == m_large);
    ASSERT_TRUE(m_file.Fetch(m_server.Url("/echo"), "once", m_body));
    EXPECT_TRUE(Open("/empty")) << "the data of a fetch must not be posted again";
    EXPECT_TRUE(Fetch("/empty"));
    EXPECT_EQ(m_body, "");
    EXPECT_EQ(log.Text(), logBefore);
}

TEST_F(CurlFile, FetchFailsUnlessTheAnswerIsWhole) {
    const struct {
        HttpAnswer answer;
        Result result;
        int status;
    } cases[] = {
        {HttpAnswer::Status(404, "error page"), kHttpError, 404},
        {HttpAnswer::BreakOff("half"), kPartialFile, 200},
        {HttpAnswer::Status(429), kHttpError, 429},
        {HttpAnswer::BreakOff(m_large), kPartialFile, 200},
        {HttpAnswer::Raw(""), kGotNothing, 0},
        {HttpAnswer::Raw("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nab\r\n"), kPartialFile,
         200},
        {HttpAnswer::Redirect("/"), kTooManyRedirects, 302},
        {HttpAnswer::Raw("HTTP/1.1 200 OK\r\nContent-Le"), kPartialFile, 200},
    };
    for (const auto& [answer, result, status] : cases) {
        SCOPED_TRACE(answer.body.substr(0, 60));
        m_server.FailWith(answer);
        m_body = "stale";
        EXPECT_FALSE(Fetch());
        EXPECT_EQ(m_body, "");
        EXPECT_EQ(m_file.GetLastCurlCode(), result);
        EXPECT_EQ(m_file.GetLastResponseCode(), status);
    }

    m_server.FailWith(HttpAnswer::Raw("HTTP/1.0 200 OK\r\n\r\nends with the connection"));
    EXPECT_TRUE(Fetch());
    EXPECT_EQ(m_body, "ends with the connection");
    EXPECT_EQ(m_file.GetLastCurlCode(), kPartialFile);

    m_server.Stop();
    EXPECT_FALSE(Fetch());
    EXPECT_EQ(m_file.GetLastCurlCode(), kCouldNotConnect);
}

TEST_F(CurlFile, ConsecutiveFetchesShareAConnectionThatChildrenDoNotInherit) {
    m_server.Route("GET", "/", HttpAnswer::Ok(m_large));
    for (int i = 0; i < 10; ++i) {
        ASSERT_TRUE(CCurlFile().Fetch(m_server.Url(), "", m_body));
    }
    EXPECT_EQ(m_server.ConnectionCount(), 1);

    std::vector<int> flags;
    for (int descriptor = 0; descriptor < 256; ++descriptor) {
        sockaddr_in peer{};
        socklen_t size = sizeof peer;
        if (getpeername(descriptor, reinterpret_cast<sockaddr*>(&peer), &size) == 0 &&
            ntohs(peer.sin_port) == m_server.Port()) {
            flags.push_back(fcntl(descriptor, F_GETFD));
        }
    }
    EXPECT_THAT(flags, testing::ElementsAre(FD_CLOEXEC));
}

TEST_F(CurlFile, ThreadsShareThePool) {
    m_server.Route("GET", "/*", [](const HttpRequest& request) { return HttpAnswer::Ok(request.path); });
    std::vector<std::jthread> threads;
    for (const std::string path : {"/a", "/b", "/c", "/d"}) {
        threads.emplace_back([this, path] {
            for (int i = 0; i < 25; ++i) {
                std::string body;
                EXPECT_TRUE(CCurlFile().Fetch(m_server.Url(path), "", body));
                EXPECT_EQ(body, path);
            }
        });
    }
    threads.clear();
    EXPECT_LE(m_server.ConnectionCount(), 4);
}

TEST_F(CurlFile, TheUrlCarriesLoginAndHeaders) {
    m_server.Route("GET", "/a", HttpAnswer::Ok("a"));
    ASSERT_TRUE(
        m_file.Fetch(UrlWithLogin("/a?b=c|user-agent=Tea%20Pot&X-Shelf=3&Cookie=k&Referer=r/"), "", m_body));
    HttpRequest request = LastRequest();
    EXPECT_EQ(request.target, "/a?b=c");
    EXPECT_EQ(request.Header("authorization"), "Basic YWRhOnNlOmNyZXQ=");
    EXPECT_EQ(request.Header("user-agent"), "Tea Pot");
    EXPECT_EQ(request.Header("x-shelf"), "3");
    EXPECT_EQ(request.Header("referer"), "r");
    EXPECT_EQ(request.Header("connection"), "keep-alive");
    EXPECT_EQ(request.Header("cookie"), "");

    ASSERT_TRUE(m_file.Fetch("dav" + m_server.Url("/a").substr(4), "", m_body));
    EXPECT_EQ(LastRequest().Header("authorization"), "");
    EXPECT_EQ(LastRequest().Header("referer"), "");
}

TEST_F(CurlFile, TheAuthOptionWaitsForTheChallenge) {
    m_server.Route("GET", "/", HttpAnswer::Ok("welcome"));
    m_server.FailWith({.status = 401, .headers = {{"WWW-Authenticate", R"(Digest realm="r", nonce="n")"}}},
                      1);
    ASSERT_TRUE(m_file.Fetch(UrlWithLogin("/|auth=Digest"), "", m_body));
    EXPECT_EQ(m_body, "welcome");
    EXPECT_THAT(LastRequest().Header("authorization"), testing::StartsWith("Digest username=\"ada\""));
}

TEST_F(CurlFile, AShoutcastStreamOpensOnlyOnRequest) {
    const CapturedLog log;
    for (const char* head : {"ICY 200 OK\r\nicy-br: 128", "HTTP/1.0 200 OK\r\nicy-name: Radio"}) {
        m_server.FailWith(HttpAnswer::Stall(head + std::string("\r\n\r\nmusic")));
        CCurlFile file;
        EXPECT_FALSE(file.Fetch(UrlWithLogin("/?api_key=secret"), "", m_body));
        EXPECT_NE(file.GetLastCurlCode(), 0);
        EXPECT_TRUE(file.Open(CURL(m_server.Url("/|noshout=TRUE"))));
        EXPECT_EQ(file.GetHeaderMimeType(), "audio/mpeg");
    }
    EXPECT_THAT(log.Text(), HasSubstr("/?api_key=***> is a shoutcast stream"));
    EXPECT_THAT(log.Text(), Not(HasSubstr("cret")));
}

TEST_F(CurlFile, CorrectingTheTypeKeepsTheOtherFields) {
    m_server.FailWith(WithHeaders(m_large, {{"Content-Type", "text/html"},
                                            {"Content-Disposition", "attachment; filename=clip.flv"},
                                            {"Accept-Ranges", "none"}}));
    ASSERT_TRUE(Open());
    EXPECT_EQ(m_file.GetHeaderMimeType(), "video/flv");
    EXPECT_EQ(m_file.Seek(400'000, SEEK_SET), -1);
    EXPECT_EQ(m_server.Requests().size(), 1u);
}

TEST_F(CurlFile, ReadStringGivesLinesAndPartsOfLongOnes) {
    m_server.FailWith(HttpAnswer::Ok("one\r\n\nseventeen\nend"));
    ASSERT_TRUE(Open());
    std::vector<std::string> lines;
    for (char line[7]; m_file.ReadString(line, sizeof line);) {
        lines.push_back(line);
    }
    EXPECT_THAT(lines, testing::ElementsAre("one\r\n", "\n", "sevent", "een\n", "end"));
    EXPECT_EQ(m_file.GetPosition(), 19);
}

TEST_F(CurlFile, ReadGivesWhatArrivedBeforeABreakOff) {
    m_server.FailWith(HttpAnswer::BreakOff("half"));
    ASSERT_TRUE(Open());
    char bytes[16];
    EXPECT_EQ(m_file.Read(bytes, sizeof bytes), 4);
    EXPECT_EQ(m_file.Read(bytes, sizeof bytes), 0);
    EXPECT_EQ(m_file.GetLastCurlCode(), kPartialFile);
    EXPECT_EQ(m_file.GetLength(), 0);
}

TEST_F(CurlFile, ARefusedSeekFailsAndReadingAndSeekingGoOn) {
    const HttpAnswer rest = {.status = 206,
                             .body = std::string(50'005, 'y'),
                             .headers = {{"Content-Range", "bytes 450000-500004/500005"}}};
    for (const HttpAnswer& refusal :
         {HttpAnswer::Status(403), HttpAnswer::Status(503), HttpAnswer::Status(416), HttpAnswer::Raw(""),
          HttpAnswer::Ok(m_large)}) {
        SCOPED_TRACE(refusal.status);
        m_server.FailWith(HttpAnswer::Ok("start" + m_large));
        ASSERT_TRUE(Open());
        m_server.FailWith(refusal);
        EXPECT_EQ(m_file.Seek(400'000, SEEK_SET), -1);
        EXPECT_EQ(LastRequest().Header("range"), "bytes=400000-");

        char first = 0;
        EXPECT_EQ(m_file.Read(&first, 1), 1);
        EXPECT_EQ(first, 's');
        m_server.FailWith(rest);
        EXPECT_EQ(m_file.Seek(450'000, SEEK_SET), 450'000);
        EXPECT_EQ(LastRequest().Header("range"), "bytes=450000-");
        EXPECT_EQ(m_file.Read(&first, 1), 1);
        EXPECT_EQ(first, 'y');
        m_file.Close();
    }
}

TEST_F(CurlFile, ARefusedSeekOnTheOnlySessionKeepsThePosition) {
    std::string content;
    for (int i = 0; content.size() < 200'000; ++i) {
        content += std::to_string(i) + ',';
    }
    content.resize(200'000);
    // This server takes one request at a time, so the refused one has ended the transfer that ran.
    for (const bool takesTheEarlierRange : {true, false}) {
        SCOPED_TRACE(takesTheEarlierRange);
        m_server.Route("GET", "/", [content, takesTheEarlierRange](const HttpRequest& request) {
            const std::string range = request.Header("range");
            HttpAnswer answer = HttpAnswer::Status(416);
            if (range.empty()) {
                answer = HttpAnswer::Ok(content);
            } else if (range == "bytes=100-" && takesTheEarlierRange) {
                answer = {.status = 206,
                          .body = content.substr(100),
                          .headers = {{"Content-Range", "bytes 100-199999/200000"}}};
            }
            answer.headers["Server"] = "Portable SDK for UPnP devices/1.6";
            return answer;
        });
        ASSERT_TRUE(Open());
        char bytes[100];
        ASSERT_EQ(m_file.Read(bytes, sizeof bytes), 100);
        EXPECT_EQ(m_file.Seek(150'000, SEEK_SET), -1);
        EXPECT_EQ(m_file.GetPosition(), 100);
        EXPECT_EQ(m_file.GetLength(), 200'000);

        const int32_t got = m_file.Read(bytes, sizeof bytes);
        if (takesTheEarlierRange) {
            ASSERT_GT(got, 0);
            EXPECT_EQ(std::string(bytes, got), content.substr(100, got));
        } else {
            EXPECT_EQ(got, -1) << "the end of the file is still far";
        }
        // At the end nothing is left to ask for again, and the end stays the end.
        ASSERT_EQ(m_file.Seek(0, SEEK_END), 200'000);
        EXPECT_EQ(m_file.Seek(150'000, SEEK_SET), -1);
        EXPECT_EQ(m_file.GetPosition(), 200'000);
        EXPECT_EQ(m_file.Read(bytes, sizeof bytes), 0);
        m_file.Close();
    }
}

TEST_F(CurlFile, ASeekKeepsTheSizeWhenTheNewAnswerTellsNone) {
    const CapturedLog log;
    m_server.FailWith(WithHeaders(m_large, {{"Server", "Portable SDK for UPnP devices/1.6"}}));
    ASSERT_TRUE(Open());
    EXPECT_THAT(log.Text(), HasSubstr("disabling multi session"));
    m_server.FailWith(
        HttpAnswer::Raw("HTTP/1.1 206 Part\r\nContent-Range: bytes 499997-499999/500000\r\n\r\nend"));
    EXPECT_EQ(m_file.Seek(-3, SEEK_END), 499'997);
    EXPECT_EQ(m_file.GetLength(), 500'000);
}

TEST_F(CurlFile, ASeekDoesNotTakeTheLoginToAnotherServer) {
    // Another port of the same address is another server, and may belong to another user.
    for (const std::string address : {"127.0.0.2", "127.0.0.1"}) {
        HttpStandIn mirror({.address = address});
        mirror.FailWith(HttpAnswer::Ok(m_large));
        m_server.FailWith(HttpAnswer::Redirect(mirror.Url("/file")));
        for (const std::string& url : {UrlWithLogin("/"), m_server.Url("/|Authorization=Bearer%20secret")}) {
            CCurlFile file;
            ASSERT_TRUE(file.Open(CURL(url)));
            file.Seek(400'000, SEEK_SET);
            EXPECT_EQ(mirror.Requests().back().Header("range"), "bytes=400000-") << address;
            EXPECT_EQ(mirror.Requests().back().Header("authorization"), "") << address;
        }
    }
}

TEST_F(CurlFile, StatAndExistsAskForOneByteWhenHeadIsRefused) {
    m_server.Route("GET", "/", [](const HttpRequest& request) {
        return request.Header("range") == "bytes=0-0"
                   ? HttpAnswer{.status = 206,
                                .body = "x",
                                .headers = {{"Content-Range", "bytes 0-0/5000000000"}}}
                   : HttpAnswer::Status(400);
    });
    for (const HttpAnswer& refusal : {HttpAnswer::Raw(""), HttpAnswer::Status(405)}) {
        m_server.Route("HEAD", "/", refusal);
        FileStat status;
        ASSERT_EQ(m_file.Stat(CURL(m_server.Url()), &status), 0);
        EXPECT_EQ(status.size, 5'000'000'000);
        EXPECT_TRUE(m_file.Exists(CURL(m_server.Url())));
    }

    m_server.ClearRequests();
    EXPECT_EQ(m_file.Stat(CURL(m_server.Url("/missing")), nullptr), -1);
    EXPECT_FALSE(m_file.Exists(CURL(m_server.Url("/missing"))));
    EXPECT_EQ(m_server.Requests().size(), 2u);
}

TEST_F(CurlFile, WaitsIdlyWhileANameIsResolved) {
    // The mount is private to the sandbox. Until a name server listens, every name fails at once.
    WriteFile("resolv.conf", "nameserver 127.0.0.1\noptions timeout:1 attempts:1\n");
    ASSERT_EQ(mount("resolv.conf", "/etc/resolv.conf", nullptr, MS_BIND, nullptr), 0);
    const std::string url = "http://slow.invalid./";
    // Leaves the host's session with the file, so that its multi handle has its descriptors already.
    EXPECT_FALSE(m_file.Fetch(url, "", m_body));

    const platform::Socket nameServer = platform::Socket::CreateUdp();  // It never answers.
    ASSERT_TRUE(nameServer.Bind({"127.0.0.1", 53}));
    std::clock_t busy = 0;
    {
        // libcurl offers the resolver's descriptor to wait on. A host that runs with its input closed
        // gives it the number 0, which a loop that takes 0 for "no descriptor" never waits for.
        const testsupport::RestoredAtEnd input(STDIN_FILENO);
        close(STDIN_FILENO);
        const std::clock_t start = std::clock();
        EXPECT_FALSE(m_file.Fetch(url, "", m_body));
        busy = std::clock() - start;
    }
    umount("/etc/resolv.conf");

    EXPECT_EQ(platform::WaitReadable(nameServer, {}), platform::WaitResult::Ready);
    EXPECT_LT(busy, CLOCKS_PER_SEC / 5);
}

}  // namespace
}  // namespace zantofs
