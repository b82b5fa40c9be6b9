#pragma once

#include "tests/support/QmdbStandIn.h"
#include "tests/support/ScopedSettings.h"
#include "tests/support/TmdbStandIn.h"

namespace testsupport {

/// Both metadata stand-ins, with the settings that lead the library to them until the end of the scope.
struct MetadataServices {
    TmdbStandIn tmdb;
    QmdbStandIn qmdb;
    const ScopedSettings settings{{"CINEDEX_TMDB_API_KEYS", TmdbStandIn::kApiKey},
                                  {"CINEDEX_TMDB_API_URL", tmdb.ApiUrl()},
                                  {"CINEDEX_TMDB_IMAGE_URL", tmdb.ImageUrl()},
                                  {"CINEDEX_QMDB_URL", qmdb.ServiceUrl()},
                                  {"CINEDEX_QMDB_DEVICE_ADDRESS", QmdbStandIn::kDeviceAddress},
                                  {"CINEDEX_QMDB_DEVICE_ID", QmdbStandIn::kDeviceId}};
};

}  // namespace testsupport
