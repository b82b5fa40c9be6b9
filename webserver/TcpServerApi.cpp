#include "webserver/TcpServerApi.h"

#include <utility>

#include "base/utils/ElapsedTime.h"
#include "base/utils/JsonReader.h"
#include "base/utils/JsonWriter.h"
#include "base/utils/Log.h"
#include "base/utils/StringUtils.h"
#include "webserver/HttpResponse.h"
#include "webserver/TcpServerCmd.h"

using namespace zantobase;

namespace tcpserverapi {
namespace {

CJsonValue ParseRequest(const std::string& text) {
    CJsonValue request = CJsonReader::Parse(text);
    if (!request.IsObject()) {
        QMSLog::Log(kLogError, "tcpserverapi: Recv error msg[ %s ].", text.c_str());
    }
    return request;
}

void SendRequestError(const CTcpWorkItem& item) {
    SendHttpResponse(*item.m_connection, item.m_request, "400", "Request error.");
}

int ProcessBinaryItem(const CTcpWorkItem& item) {
    QMSLog::Log(kLogDebug, "tcpserverapi: Recv msg[ %s ].%u", item.m_payload.c_str(), GetElapsedMillis());
    const CJsonValue request = ParseRequest(item.m_payload);
    if (!request.IsObject()) {
        return -1;
    }
    CJsonValue response;
    return tcpservercmd::Dispatch(*item.m_connection, request, response, tcpservercmd::REPLY_BINARY);
}

int ProcessHttpItem(const CTcpWorkItem& item) {
    if (QMSLog::IsEnabled(kLogDebug)) {
        QMSLog::Log(kLogDebug, "tcpserverapi: request[%s] ", item.m_request.ToString().c_str());
    }
    if (!StringUtils::StartsWithNoCase(item.m_request.GetPath(), "/jsonrpc")) {
        SendRequestError(item);
        return 0;
    }
    const CJsonValue request = ParseRequest(item.m_request.GetBody());
    if (!request.IsObject()) {
        SendRequestError(item);
        return -1;
    }

    CJsonValue response;
    const int result =
        tcpservercmd::Dispatch(*item.m_connection, request, response, tcpservercmd::REPLY_HTTP);
    std::string body = CJsonWriter::Write(response, /*compact=*/true);
    if (body.empty()) {
        // The reader takes deeper nesting than the writer can echo.
        SendRequestError(item);
    } else {
        SendHttpResponse(*item.m_connection, item.m_request, result < 0 ? "501" : "200", std::move(body));
    }
    return result;
}

}  // namespace

int ProcessWorkItem(const CTcpWorkItem& item) {
    if (item.m_type == CTcpWorkItem::TYPE_BAD_HTTP) {
        SendRequestError(item);
        return -1;
    }
    return item.m_type == CTcpWorkItem::TYPE_BINARY ? ProcessBinaryItem(item) : ProcessHttpItem(item);
}

bool SendHttpResponse(CConnection& connection, const CHttpRequest& request, std::string_view code,
                      std::string body) {
    if (code != "200" && code != "400" && code != "404" && code != "501") {
        return false;
    }
    CHttpResponse response;
    response.SetStatus(code);
    response.SetHeader("Connection", request.GetHeader("Connection"));
    response.SetHeader("Server", "Zanto-Media-Server/2.0");
    response.SetHeader("Content-Type", "text/html");
    response.SetBody(std::move(body));

    const std::string text = response.ToString();
    QMSLog::Log(kLogDebug, "tcpserverapi: strResponse[%s] ", text.c_str());
    if (!connection.Send(text)) {
        QMSLog::Log(kLogError, "tcpserverapi: Seek strResponse error %s  ", text.c_str());
        return false;
    }
    return true;
}

}  // namespace tcpserverapi
