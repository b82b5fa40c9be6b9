/*
 * Checks that URLs and curl's debug output reach the log without passwords, keys or tokens. The
 * tests plant the word "secret" and look for what remains around it.
 */
#include "base/http/UrlForLog.h"

#include <gmock/gmock.h>

#include "base/http/CurlTrace.h"
#include "tests/support/CapturedLog.h"

using testing::HasSubstr;
using testing::Not;

namespace zantobase {
namespace {

TEST(UrlForLog, HidesTheSecretsAndNothingElse) {
    // A hidden value runs to the next & or to the end, so the ? inside "se?cret" does not cut it
    // short. Options after | vanish entirely, and text that is no URL is treated too.
    const std::pair<const char*, const char*> cases[] = {
        {"https://h/3/movie/7?api_key=secret&language=en", "https://h/3/movie/7?api_key=***&language=en"},
        {"http://h/s?count=2&t=secret&c=x&t=secret", "http://h/s?count=2&t=***&c=x&t=***"},
        {"https://h:444/auth/?a=ls&USER=ada&PW=se?cret", "https://h:444/auth/?a=ls&USER=ada&PW=***"},
        {"ftp://ada:secret@h/f", "ftp://USERNAME:PASSWORD@h/f"},
        {"http://h/f|Authorization=secret", "http://h/f"},
        {"no url?t=secret&", "no url?t=***&"},
    };
    for (const auto& [url, expected] : cases) {
        EXPECT_EQ(UrlForLog(url), expected);
    }
}

TEST(CurlTrace, ShowsHeadersWithoutSecretsAndNoBodies) {
    const testsupport::CapturedLog log;
    zantofs::Curl::LogTrace(CURLINFO_HEADER_OUT,
                            "GET /a?api_key=secret HTTP/1.1\r\nAuthorization: Basic secret\r\n"
                            "Proxy-Authorization: Basic secret\r\nHost: h\r\n\r\n");
    // Secrets also travel in FTP commands and in curl's own text messages, where the header name
    // may be in lower case.
    zantofs::Curl::LogTrace(CURLINFO_HEADER_OUT, "PASS secret\r\n");
    zantofs::Curl::LogTrace(CURLINFO_TEXT, "h2h3 [authorization: Basic secret]\n");
    zantofs::Curl::LogTrace(CURLINFO_DATA_IN, "secret");

    EXPECT_THAT(log.Text(), HasSubstr("Curl::Debug GET /a?api_key=*** HTTP/1.1"));
    EXPECT_THAT(log.Text(), HasSubstr("Curl::Debug Host: h"));
    EXPECT_THAT(log.Text(), Not(HasSubstr("secret")));
}

}  // namespace
}  // namespace zantobase
