/*
 * Checks the text form of SSDP records, from the `#begin` and `#end` frame through the `key=value`
 * lines to a Service sent and read back, and the text helpers beneath. Most cases parse a text and
 * compare what ToString() gives, which shows both what was kept and in which order.
 */
#include "ssdp/SsdpMsg.h"

#include <gtest/gtest.h>

#include "ssdp/SsdpText.h"

namespace ssdp {
namespace {

TEST(SsdpMsgTest, RefusesTextsThatAreNotFramedAsARecord) {
    for (const char* text :
         {"", "#begin\n#end", "#begin\n\n#end", "#BEGIN\na=b\n#end", "#begin\na=b\n#end\nx",
          "#begin\na=b\n#end\n  ", "x\n#begin\na=b\n#end", "#begin\na=b\n"}) {
        EXPECT_FALSE(CSsdpMsg().Parse(text)) << text;
    }
}

TEST(SsdpMsgTest, KeepsTheLinesThatArePairs) {
    // The first of two equal keys wins, and a line with an empty side or a second value is
    // dropped, though `a==b` counts as `a=b`. Output is sorted by unsigned bytes, hence `\xC3`
    // after `ab`, with the `txts_` keys behind all others.
    const std::pair<std::string, std::string> cases[] = {
        {"x", ""},
        {"  ", ""},
        {"a=b=c\na=\n=b", ""},
        {"\n cmd =\tpublish \r\n", "cmd=publish\n"},
        {"a==b", "a=b\n"},
        {"cmd=search\ncmd=publish\ntxts_k=1\ntxts_k=2", "cmd=search\ntxts_k=1\n"},
        {"txts_version=1\nxtxts_version=2\ntxts_=3", "xtxts_version=2\ntxts_=3\ntxts_version=1\n"},
        {"\xC3\xA4=1\nab=2\na=3", "a=3\nab=2\n\xC3\xA4=1\n"},
    };
    for (const auto& [lines, kept] : cases) {
        CSsdpMsg msg;
        EXPECT_TRUE(msg.Parse("#begin\r\n" + lines + "\r\n#end\r\n")) << lines;
        EXPECT_EQ(msg.ToString(), "#begin\n" + kept + "#end") << lines;
    }
}

TEST(SsdpMsgTest, AServiceSurvivesTheWireWithTheSendersAddress) {
    Service service{"", "u-1", "1.1.1.1", "80", "box", "_x._tcp", {{"version", "2"}}};
    CSsdpMsg msg;
    ASSERT_TRUE(msg.Parse(CSsdpMsg::MakePublish(service, kStateAdd, "10.0.0.2").ToString()));
    service.servicehostip = "10.0.0.2";
    EXPECT_EQ(msg.ToService(), service);

    std::string name = "untouched";
    EXPECT_FALSE(msg.GetField("devicename", name));
    EXPECT_EQ(name, "untouched");
}

TEST(SsdpTextTest, BlankTextsStayAndImpossiblePortsAreZero) {
    std::string blanks = "   ";
    EXPECT_EQ(Trim(blanks), "   ");
    // The pieces are ` a\t`, an empty one, a blank and `b`: the empty one is dropped, while the
    // blank stays because Trim() leaves it alone.
    EXPECT_EQ(Split(" a\t;; ,b", ";,"), (std::vector<std::string>{"a", " ", "b"}));
    EXPECT_EQ(PortToString(65535), "65535");
    EXPECT_EQ(PortToString(65536), "0");
}

}  // namespace
}  // namespace ssdp
