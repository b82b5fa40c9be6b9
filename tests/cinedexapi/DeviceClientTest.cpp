/*
 * Checks the clients that CreateServerInfo makes for a device, by comparing the JSON-RPC requests
 * they send and by feeding them broken answers. The device's version decides which client is made,
 * and that client then asks for server information, drives and free space in its own method names.
 * Share paths are loaded once and then serve as the index for free space. Failures come back as
 * false, -1 or an empty text, and failed drive queries also log a code.
 */
#include "cinedexapi/DeviceClient.h"

#include <gmock/gmock.h>

#include "base/utils/JsonReader.h"
#include "tests/support/CapturedLog.h"
#include "tests/support/DeviceStandIn.h"

namespace {

using namespace testsupport;
using testing::ElementsAre;
using testing::HasSubstr;

DeviceIdentity IdentityOf(const DeviceStandIn& device) {
    return {.ip = device.Record().ip, .name = "Den", .uuid = "uuid-1", .port = device.Port()};
}

// The argument is raw JSON, not a text to be quoted: Result("null") answers {"result":null}.
HttpAnswer Result(const std::string& json) {
    return HttpAnswer::Ok(R"({"result":)" + json + "}");
}

TEST(DeviceClientTest, EachGenerationIsAskedInItsOwnWords) {
    for (const auto& [version, family, infoMethod] :
         {std::tuple("7000", "ZantoMe.", "GetServerInfo2"), std::tuple("7001", "Server.", "GetServerInfo")}) {
        DeviceStandIn device({.version = version, .drives = {"sda1", "HD/HD_a2"}});
        const std::unique_ptr<IServerInfo> client = CreateServerInfo(IdentityOf(device));
        ASSERT_TRUE(client);
        EXPECT_STREQ(client->GetVersion(), version);
        EXPECT_TRUE(client->GetServerInfo());
        EXPECT_TRUE(client->IsDiskExist());
        client->LoadSharePaths();
        // The second load sends nothing: of the two GetLocalDrivers requests expected below, one
        // is IsDiskExist's and the other the first load's.
        client->LoadSharePaths();
        EXPECT_EQ(client->GetSharePathCount(), 2);
        EXPECT_STREQ(client->GetSharePath(0), "smb://10.77.0.1/share/sda1/Helvok/");
        EXPECT_STREQ(client->GetSharePath(1), "smb://10.77.0.1/share/HD/HD_a2/Helvok/");
        EXPECT_STREQ(client->GetSharePath(2), "");
        EXPECT_EQ(client->GetDiskFreeSpace(1), 750'000'000'000);
        // An index out of range still sends a request, with an empty dir, and yields -1.
        EXPECT_EQ(client->GetDiskFreeSpace(-1), -1);

        std::vector<std::string> bodies;
        for (const HttpRequest& request : device.Requests()) {
            bodies.push_back(request.body);
        }
        // The ids need not start at a fixed number for each client, so the first is read from the
        // request; the others must follow it one by one.
        const int64_t firstId = zantobase::CJsonReader::Parse(bodies[0])["id"].AsInteger();
        EXPECT_GE(firstId, 50);
        // Without params the member is left out altogether. With a first id of 50, index 3 gives
        // {"id":53,"jsonrpc":"2.0","method":"ZantoMe.GetLocalDrivers"} for version 7000.
        const auto call = [&](int index, const std::string& method, const std::string& params) {
            return R"({"id":)" + std::to_string(firstId + index) + R"(,"jsonrpc":"2.0","method":")" + method +
                   (params.empty() ? R"("})" : R"(","params":)" + params + "}");
        };
        const std::string prefix = family;
        EXPECT_THAT(bodies,
                    ElementsAre(call(0, "ZantoMe.GetVersion", "{}"), call(1, prefix + "GetVersion", "{}"),
                                call(2, prefix + infoMethod, "{}"), call(3, prefix + "GetLocalDrivers", ""),
                                call(4, prefix + "GetLocalDrivers", ""),
                                call(5, prefix + "GetDiskFreeSpace", R"({"dir":"mnt/HD/HD_a2/"})"),
                                call(6, prefix + "GetDiskFreeSpace", R"({"dir":""})")));
    }
}

TEST(DeviceClientTest, TheLeadingNumberOfTheVersionPicksTheClient) {
    // The versions are raw JSON, as a number or a quoted text. Leading blanks and trailing
    // characters do not count, so " 7001x" is 7001, while "7.2.1" is just 7 and thus older.
    // 2147483648 is one more than a signed 32-bit number holds and gives no client, as does a text
    // without a leading number.
    const std::pair<std::string, std::string> cases[] = {
        {"7012", "newer"},    {R"(" 7001x")", "newer"}, {R"("7.2.1")", "older"},
        {R"("0")", "older"},  {R"("-5")", "older"},     {R"("")", "none"},
        {R"("abc")", "none"}, {"null", "none"},         {R"("2147483648")", "none"},
    };
    DeviceStandIn device;
    for (const auto& [version, expected] : cases) {
        device.FailWith(Result(R"({"version":)" + version + "}"));
        const std::unique_ptr<IServerInfo> client = CreateServerInfo(IdentityOf(device));
        // The null check has to come first: a dynamic_cast of null is null too, and would pass for
        // "older".
        EXPECT_EQ(!client                                      ? "none"
                  : dynamic_cast<ServerInfoImp*>(client.get()) ? "newer"
                                                               : "older",
                  expected)
            << version;
    }
}

TEST(DeviceClientTest, AFailedDriveQueryLogsItsCodeAndKeepsTheList) {
    // An err_code of 102 or 201, even as a text, has its own code, and another one gives 5 even
    // beside a list of drives. An error reply or a broken-off answer gives 4. A result without a
    // proper list gives 6, and one bad entry spoils the whole list, so /mnt/usb1 is not added
    // either.
    const std::pair<HttpAnswer, std::string> cases[] = {
        {Result(R"({"err_code":102})"), "1"},
        {Result(R"({"err_code":"201"})"), "2"},
        {HttpAnswer::Ok(R"({"error":{"code":-1}})"), "4"},
        {HttpAnswer::BreakOff(R"({"result":{}})"), "4"},
        {Result(R"({"err_code":7,"drivers":[{"type":1}]})"), "5"},
        {Result("null"), "6"},
        {Result(R"({"drivers":{"a":{"type":1}}})"), "6"},
        {Result(R"({"drivers":[1,{"type":2,"path":"/mnt/usb1"}]})"), "6"},
    };
    DeviceStandIn device;
    ServerInfoImp client(IdentityOf(device));
    std::vector<std::string> paths{"earlier"};
    for (const auto& [answer, code] : cases) {
        // A new capture for each case keeps an earlier case's line from satisfying this one's
        // check.
        const CapturedLog log;
        device.FailWith(answer);
        EXPECT_FALSE(client.IsDiskExist());
        EXPECT_FALSE(client.GetLocalDirvers(paths));
        EXPECT_THAT(log.Text(), HasSubstr("IsDiskExist ret = " + code)) << answer.body;
        EXPECT_THAT(log.Text(), HasSubstr("GetLocalDirvers ret = " + code)) << answer.body;
    }
    device.Recover();
    EXPECT_TRUE(client.GetLocalDirvers(paths));
    // Success appends to the caller's list and does not clear it first.
    EXPECT_THAT(paths, ElementsAre("earlier", "/mnt/sda1"));
}

TEST(DeviceClientTest, FailuresAreResultsAndSharesAreAskedForOnlyOnce) {
    DeviceStandIn device;
    ServerInfoImp client(IdentityOf(device));
    device.FailWith(HttpAnswer::Stall());
    EXPECT_STREQ(client.GetVersion(), "");

    device.FailWith(HttpAnswer::Ok("<html>"));
    EXPECT_FALSE(client.GetServerInfo());
    EXPECT_EQ(client.GetDiskFreeSpace(0), -1);
    client.LoadSharePaths();
    device.Recover();
    // The failed load counts as the one attempt, so the count stays 0 although the device answers
    // again.
    client.LoadSharePaths();
    EXPECT_EQ(client.GetSharePathCount(), 0);

    // The body is read in spite of the status: a result that lacks the number gives 0, where the
    // unreadable answer above gave -1.
    device.FailWith(HttpAnswer::Status(500, R"({"result":{"ret":true}})"));
    EXPECT_EQ(client.GetDiskFreeSpace(0), 0);
}

TEST(DeviceClientTest, TheHostsNameHasNoPartInTheNameOfAShare) {
    // Every name below "localhost" is this machine.
    DeviceStandIn device({.address = "127.0.0.1"});
    // The host's name contains "share", which is also the folder before the drive in each path.
    // Cutting the path at the first "share" would yield a wrong folder for the free space query.
    ServerInfoImp client({.ip = "share.localhost", .port = device.Port()});
    client.LoadSharePaths();
    EXPECT_STREQ(client.GetSharePath(0), "smb://share.localhost/share/sda1/Helvok/");
    EXPECT_EQ(client.GetDiskFreeSpace(0), 750'000'000'000);
}

TEST(DeviceClientTest, ATextHandedOutOutlivesItsReplacement) {
    ServerInfoImp client({.ip = "10.0.0.1", .name = "Den"});
    const char* ip = client.GetIP();
    const char* name = client.GetName();
    client.SetName("Den");
    // Setting an equal text keeps the very same pointer.
    EXPECT_EQ(client.GetName(), name);

    client.SetIP("10.0.0.2");
    client.SetName(nullptr);
    EXPECT_STREQ(client.GetIP(), "10.0.0.2");
    EXPECT_STREQ(client.GetName(), "");
    // Callers hold plain pointers, so a replaced text has to stay alive and unchanged while the
    // client exists.
    EXPECT_STREQ(ip, "10.0.0.1");
    EXPECT_STREQ(name, "Den");
}

}  // namespace
