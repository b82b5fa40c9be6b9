#pragma once

#include <string>

#include "tests/support/HttpStandIn.h"

namespace testsupport {

/// The metadata service, with a made-up catalogue in each of its languages (en, ja, zh-CN):
///
///     m4417   film      Copper Monsoon (2008)
///     s208    show      Lantern Street (2012): season 1 with episodes 1 and 2
///     VE-042  av title  Velvet Evening (2016)
///
/// A search finds the titles that hold its query, in any letter case. A wrong token, client or version gets
/// 403; a file asked for in the wrong folder, like any other unknown request, gets 404.
class QmdbStandIn : public HttpStandIn {
public:
    /// For CINEDEX_QMDB_DEVICE_ADDRESS and CINEDEX_QMDB_DEVICE_ID, and the token that they make.
    static constexpr const char* kDeviceAddress = "02-00-5E-10-00-01";
    static constexpr const char* kDeviceId = "5c1d0e7a-3b52-4f08-9a61-7d2e4c8b90f3";
    static constexpr const char* kToken = "b745bda7774fe8b30b5633c64aca7bd1f109bf9a0f9a6b058cf84bf7cc7896f9";

    explicit QmdbStandIn(const HttpStandInOptions& options = {});

    /// For CINEDEX_QMDB_URL.
    std::string ServiceUrl() const { return Url("/v1"); }

    /// The path of an answer file in its folder, such as FilePath("tv/season", "s208_1", "en").
    static std::string FilePath(const std::string& folder, const std::string& stem,
                                const std::string& language);
};

}  // namespace testsupport
