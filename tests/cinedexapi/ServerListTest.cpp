#include "cinedexapi/ServerList.h"

#include <gmock/gmock.h>

#include "tests/support/CapturedLog.h"
#include "tests/support/DeviceStandIn.h"
#include "tests/support/WaitUntil.h"

namespace {

using namespace testsupport;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

class ServerListTest : public testing::Test {
protected:
    ssdp::Service Found(const std::string& uuid, const std::string& name, const std::string& ip = "127.0.0.1",
                        const std::string& type = "qms-box") const {
        return {name, uuid, ip, std::to_string(device.Port()), type};
    }

    DeviceIdentity Listed(const std::string& uuid, const std::string& name,
                          const std::string& ip = "127.0.0.1") const {
        return {ip, name, uuid, device.Port(), true};
    }

    std::vector<std::string> Entries() const {
        std::vector<std::string> entries;
        for (int32_t i = 0; IServerInfo* entry = list.Get(i); ++i) {
            entries.push_back(std::string(entry->GetUUID()) + " " + entry->GetName() + " " + entry->GetIP() +
                              (entry->IsFromCloud() ? " cloud" : ""));
        }
        return entries;
    }

    const CapturedLog log;
    DeviceStandIn device{{.address = "127.0.0.1"}};
    CServerList list;
};

TEST_F(ServerListTest, DiscoveryAddsMediaServersThatAnswerAndUpdatesKnownOnes) {
    list.AddServerFromSsdp(Found("a", "Den"));
    list.AddServerFromSsdp(Found("b", "Attic", "127.0.0.1", "hms-box"));
    list.AddServerFromSsdp(Found("c", "Other type", "127.0.0.1", "QMS-BOX"));
    list.AddServerFromSsdp(Found("d", "Silent", "127.0.0.2"));
    list.AddServerFromSsdp(Found("a", "Moved", "10.0.0.9"));
    EventImp(list).OnServiceRemoved(Found("b", "Attic"));

    EXPECT_THAT(Entries(), ElementsAre("a Moved 10.0.0.9", "b Attic 127.0.0.1"));
    EXPECT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.Get(-1), nullptr);
    EXPECT_EQ(device.Requests().size(), 2U);
    EXPECT_THAT(log.Text(), HasSubstr("+++ add server from ssdp ip = 127.0.0.1,name = Den uuid = a\r\n"));
}

TEST_F(ServerListTest, TheCloudReplacesItsOwnEntriesAndUpdatesDiscoveredOnes) {
    list.ReplaceCloudServers({Listed("gone", "Gone"), Listed("silent", "Silent")});
    list.AddServerFromSsdp(Found("local", "Local"));
    const IServerInfo* local = list.Get(2);
    device.ClearRequests();

    list.ReplaceCloudServers({Listed("twice", "First"), Listed("silent", "Silent", "127.0.0.2"),
                              Listed("local", "Renamed", "localhost"),
                              Listed("twice", "Second", "10.0.0.9")});
    EXPECT_THAT(Entries(), ElementsAre("local Renamed localhost", "twice Second 10.0.0.9 cloud"));
    EXPECT_EQ(list.Get(0), local);
    EXPECT_EQ(device.Requests().size(), 1U);
    EXPECT_THAT(log.Text(), HasSubstr("add server from cloud ip = 127.0.0.1,name = First uuid = twice\r\n"));
    EXPECT_THAT(log.Text(),
                HasSubstr("change server info from cloud ip = 10.0.0.9,name = Second uuid = twice\r\n"));
}

TEST_F(ServerListTest, AnAddressThatCouldRedirectARequestIsIgnored) {
    list.AddServerFromSsdp(Found("known", "Den"));
    device.ClearRequests();
    const std::string authority = "127.0.0.1:" + std::to_string(device.Port());
    for (const std::string& ip : std::initializer_list<std::string>{authority + "/other?", "x@127.0.0.1",
                                                                    "127.1", "0x7f000001", "a..b", ""}) {
        for (const char* uuid : {"known", "new"}) {
            list.AddServerFromSsdp(Found(uuid, "Forged", ip));
            list.ReplaceCloudServers({Listed(uuid, "Forged", ip)});
        }
    }
    list.AddServerFromSsdp(Found("new", "By name", "localhost"));
    EXPECT_THAT(Entries(), ElementsAre("known Den 127.0.0.1"));
    EXPECT_THAT(device.Targets(), IsEmpty());
}

TEST_F(ServerListTest, ProbesOfOneDeviceRunOutsideTheLockAndGiveOneEntry) {
    device.Route("POST", "/jsonrpc", [&](const HttpRequest&) {
        EXPECT_TRUE(WaitUntil([&] { return list.GetCount() >= 0 && device.Requests().size() == 3; }));
        return HttpAnswer::Ok(R"({"result":{"version":"1"}})");
    });
    {
        const std::jthread first([&] { list.AddServerFromSsdp(Found("a", "Den")); });
        const std::jthread second([&] { list.AddServerFromSsdp(Found("a", "Den")); });
        list.ReplaceCloudServers({Listed("a", "Den")});
    }
    device.Stop();
    EXPECT_EQ(list.GetCount(), 1);
}

}  // namespace
