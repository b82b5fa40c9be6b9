#pragma once

#include <atomic>
#include <cstdint>

#include "api/IWebServerAPI.h"
#include "base/utils/JsonValue.h"
#include "webserver/Connection.h"

/// The JSON-RPC commands. Several workers may be in here at once.
namespace tcpservercmd {

enum ReplyMode : uint8_t {
    REPLY_BINARY,  ///< the request came in a "$" frame
    REPLY_HTTP,
};

/// Answers the commands that are forwarded to the host; may be null.
extern std::atomic<WebServerRequestCallback> g_requestCallback;

/// Runs the command that `request` names and builds its answer in `response`, which must be null. Gives 0, or
/// -1 for an unknown method. That error is the only answer sent from here, and only in binary mode.
int Dispatch(CConnection& connection, const zantobase::CJsonValue& request, zantobase::CJsonValue& response,
             ReplyMode mode);

/// Sends `response` in one frame; false when that fails. A response that cannot be written ends the
/// connection instead, and gives false. In HTTP mode it does nothing and gives true.
bool SendBinaryResponse(CConnection& connection, const zantobase::CJsonValue& response, ReplyMode mode);

}  // namespace tcpservercmd
