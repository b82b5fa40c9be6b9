#pragma once

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/DiscoveryPeer.h"
#include "tests/support/HttpStandIn.h"

namespace testsupport {

struct DeviceOptions {
    std::string name = "Den";
    std::string uuid = "uuid-1";
    std::string version = "7012";  ///< above 7000 the device knows the newer methods, otherwise the older
    std::string address = kSandboxAddress;
    int port = 0;  ///< 0 for any; devices of the cloud account are asked on 32080
    std::vector<std::string> drives = {"sda1"};  ///< storage drives below /mnt; a USB drive comes on top
    int64_t freeBytes = 750'000'000'000;
};

/// A media-server device: answers the JSON-RPC methods of its generation, and says 404 to any other request.
class DeviceStandIn : public HttpStandIn {
public:
    explicit DeviceStandIn(const DeviceOptions& options = {});
    ~DeviceStandIn() override;

    /// Announces the device to the discovery group, and answers searches from now on. Call it once.
    void Announce();

    PublishRecord Record() const;

private:
    void AnswerSearches(const DiscoveryPeer& group) const;

    const DeviceOptions m_options;
    platform::Waker m_stop;
    std::thread m_responder;
};

}  // namespace testsupport
