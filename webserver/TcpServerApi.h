#pragma once

#include <string>
#include <string_view>

#include "webserver/TcpWorkItem.h"

/// From a queued message to a command, and back to an HTTP answer. Several workers may be in here at once.
namespace tcpserverapi {

/// Runs the command in `item`. Every HTTP item gets exactly one answer: 200, 501 for an unknown method, or
/// 400. Gives -1 for an unknown method and for a message that is no JSON object, otherwise 0.
int ProcessWorkItem(const CTcpWorkItem& item);

/// Answers `request` with the code "200", "400", "404" or "501". False for any other, or a failed send.
bool SendHttpResponse(CConnection& connection, const CHttpRequest& request, std::string_view code,
                      std::string body);

}  // namespace tcpserverapi
