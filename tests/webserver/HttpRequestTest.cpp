#include "webserver/HttpRequest.h"

#include <gmock/gmock.h>

#include "tests/support/CapturedLog.h"

using testing::HasSubstr;

namespace {

std::string Rewritten(const std::string& text) {
    CHttpRequest request;
    return request.Parse(text) ? request.ToString() : "<refused>";
}

TEST(HttpRequestTest, ReadsTheRequestLine) {
    const testsupport::CapturedLog log;
    const std::pair<std::string, std::string> cases[] = {
        {"BREW  /pot   tea/9", "BREW /pot tea/9\r\n\r\n"},
        {"\r\nGET /? HTTP/1.0", "GET / HTTP/1.0\r\n\r\n"},
        {"GET /p?x&A=1&&=V&a=%2F? HTTP/1.1", "GET /p?a=%2F?&v=&x= HTTP/1.1\r\n\r\n"},
        {"GET /p?a=b=c HTTP/1.1", "<refused>"},
        {"GET /p?= HTTP/1.1", "<refused>"},
        {"GET /", "<refused>"},
        {"GET / HTTP/1.1 more", "<refused>"},
        {"", "<refused>"},
    };
    for (const auto& [line, expected] : cases) {
        EXPECT_EQ(Rewritten(line + "\r\n\r\n"), expected) << line;
    }
    EXPECT_EQ(Rewritten("GET / HTTP/1.1\r\n"), "<refused>");
    EXPECT_THAT(log.Text(), HasSubstr("http: request param error."));
    EXPECT_THAT(log.Text(), HasSubstr("http: Failed to parse request. request isn't complete."));
}

TEST(HttpRequestTest, SkipsOnlyBlanksAndTabsInFrontOfAHeaderValue) {
    EXPECT_EQ(
        Rewritten("POST / HTTP/1.1\r\nConnection:close\r\nB: old\r\nB: \t a:b\r\nno colon\r\nA:\r\n\r\nbody"),
        "POST / HTTP/1.1\r\nA: \r\nB: a:b\r\nConnection: close\r\nContent-Length: 4\r\n\r\nbody");
}

}  // namespace
