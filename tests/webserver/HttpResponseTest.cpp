#include "webserver/HttpResponse.h"

#include <gmock/gmock.h>

namespace {

TEST(HttpResponseTest, WritesNoLengthWithoutABodyAndNothingForAnUnknownStatus) {
    CHttpResponse response;
    response.SetStatus("418");
    EXPECT_EQ(response.ToString(), "HTTP/1.1 418 I'm a Teapot\r\n\r\n");
    response.SetStatus("999");
    EXPECT_EQ(response.ToString(), "");
}

}  // namespace
