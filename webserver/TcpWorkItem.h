#pragma once

#include <string>
#include <string_view>

#include "webserver/Connection.h"
#include "webserver/HttpRequest.h"

/// One message on its way from the receiver to a worker.
struct CTcpWorkItem {
    enum Type {
        TYPE_HTTP,
        TYPE_BAD_HTTP,  ///< did not parse; still goes to a worker, since the receiver must never wait to send
        TYPE_BINARY,
    };

    /// The item for a message that was cut from the buffer of `connection`.
    CTcpWorkItem(ConnectionPtr connection, std::string_view message);

    ConnectionPtr m_connection;
    CHttpRequest m_request;  ///< of an HTTP item
    std::string m_payload;   ///< of a binary item
    Type m_type = TYPE_HTTP;
};
