#include "webserver/TcpWorkItem.h"

#include <utility>

#include "base/utils/Log.h"

using namespace zantobase;

CTcpWorkItem::CTcpWorkItem(ConnectionPtr connection, std::string_view message)
    : m_connection(std::move(connection)) {
    if (m_connection->GetBuffer().IsBinary()) {
        m_type = TYPE_BINARY;
        m_payload = message;
    } else if (!m_request.Parse(message)) {
        m_type = TYPE_BAD_HTTP;
        QMSLog::Log(kLogError, "tcpserver: RecvThread Parse error.");
    }
}
