/*
 * Feeds header text to the parser in pieces, as a transfer delivers it, and reads the fields back.
 * The parser keeps state between calls.
 */
#include "base/http/HttpHeaderFields.h"

#include <gtest/gtest.h>

namespace zantobase {
namespace {

TEST(HttpHeaderFields, ReadsFoldedRepeatedAndBrokenFields) {
    CHttpHeaderFields header;
    header.Parse("HTTP/1.1 200 OK\r\nContent-Type: text/html ; charset=utf-8\r\nFolded: a\r\n");
    // The leading tab continues "Folded: a" from the previous call. The empty third "Twice" does
    // not displace "second", and a lone \n ends no line.
    header.Parse("\t b\r\nTwice: first\r\nTWICE :\tsecond \r\nTwice:\r\nno field\r\nBare: x\nY: z\r\n");
    // A line cut off before its \r\n is dropped, even though the next call brings one.
    header.Parse("Unfinished: never");
    header.Parse("\r\n");

    EXPECT_EQ(header.GetProtocolLine(), "HTTP/1.1 200 OK");
    EXPECT_EQ(header.GetMimeType(), "text/html");
    EXPECT_EQ(header.GetValue("folded"), "a b");
    EXPECT_EQ(header.GetValue("tWiCe"), "second");
    EXPECT_EQ(header.GetValue("Bare"), "x\nY: z");
    EXPECT_EQ(header.GetValue("Unfinished"), "");
}

TEST(HttpHeaderFields, TheNextHeaderReplacesAFinishedOne) {
    CHttpHeaderFields header;
    header.Parse("HTTP/1.1 302 Found\r\nLocation: /b\r\n\r\nHTTP/1.1 200 OK\r\n\r\n");
    EXPECT_EQ(header.GetProtocolLine(), "HTTP/1.1 200 OK");
    EXPECT_EQ(header.GetValue("Location"), "");
}

}  // namespace
}  // namespace zantobase
