#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cinedexapi/DeviceClient.h"

/// The user's account with the service that knows the user's devices.
class CCloudAccount {
public:
    void SetLogin(std::string_view user, std::string_view password);

    /// The devices as the service lists them, unchecked; none when the answer lists none or no service is
    /// configured. Nothing, and a line in the log, when the request fails. A time-out of 0 or less is none.
    std::optional<std::vector<DeviceIdentity>> FetchDevices(int timeoutSeconds) const;

private:
    // URL-encoded.
    std::string m_user;
    std::string m_password;
};
