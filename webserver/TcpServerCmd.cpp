#include "webserver/TcpServerCmd.h"

#include <string>
#include <string_view>
#include <utility>

#include "base/utils/JsonReader.h"
#include "base/utils/JsonWriter.h"
#include "base/utils/Log.h"
#include "base/utils/Url.h"
#include "webserver/MessageManager.h"
#include "webserver/WebServerAPIImp.h"

using namespace zantobase;

namespace tcpservercmd {

std::atomic<WebServerRequestCallback> g_requestCallback = nullptr;

namespace {

constexpr int kUnknownMethodErrorType = -100;

void Ping(const CConnection&, const CJsonValue& request, CJsonValue& response) {
    CJsonValue& result = response["result"];
    result["flag"] = true;
    result["ret"]["data"] = request["params"]["data"];
}

void GetServerMsg(const CConnection& connection, const CJsonValue&, CJsonValue& response) {
    CJsonValue messages(TypeArray);
    for (const std::string& message : MessageManager::GetInstance().GetMessages(connection.GetPeer().ip)) {
        messages.Append(CURL::Encode(message));
    }
    response["result"]["flag"] = true;
    response["result"]["ret"]["msgs"] = std::move(messages);
}

/// The text that the host stored as its answer; empty when there is none.
std::string AskHost(const CJsonValue& request) {
    const WebServerRequestCallback callback = g_requestCallback;
    const std::string requestText = CJsonWriter::Write(request, /*compact=*/true);
    std::string answer;
    // A request nested too deep to be written comes out empty, and the host relies on getting JSON.
    if (callback != nullptr && !requestText.empty()) {
        MessageManager::GetInstance().TakeWorkItem(callback(requestText.c_str()), answer);
    }
    return answer;
}

void ForwardToHost(const CConnection&, const CJsonValue& request, CJsonValue& response) {
    const std::string answerText = AskHost(request);
    CJsonValue answer = CJsonReader::Parse(answerText);
    CJsonValue& result = response["result"];
    result["flag"] = answer.IsObject();
    if (answer.IsObject()) {
        result["ret"] = std::move(answer);
        return;
    }
    QMSLog::Log(kLogError, "tcpservercmd: Parse Failed %s.", answerText.c_str());
    result["ret"]["workitems"] = CJsonValue(TypeArray);
}

void GetServerInfo(const CConnection&, const CJsonValue&, CJsonValue& response) {
    // Reading the text back fails when the host's device name or version is not UTF-8.
    const CJsonValue info = CJsonReader::Parse(WebServerAPIImp::GetInstance().GetServiceInfoJson());
    response["ret"] = info.IsObject() ? 0 : 1;
    response["result"] = info.IsObject() ? info : CJsonValue(TypeObject);
}

void IosLogin(const CConnection&, const CJsonValue& request, CJsonValue& response) {
    const std::string token = request["params"]["token"].AsString();
    response["result"]["flag"] = token.empty() || MessageManager::GetInstance().AddDeviceToken(token);
}

void IosLogout(const CConnection&, const CJsonValue& request, CJsonValue& response) {
    MessageManager::GetInstance().RemoveDeviceToken(request["params"]["token"].AsString());
    response["result"]["flag"] = true;
}

using CommandHandler = void (*)(const CConnection& connection, const CJsonValue& request,
                                CJsonValue& response);

struct CommandEntry {
    std::string_view method;
    CommandHandler handler;
};

constexpr CommandEntry s_commandTable[] = {
    {"Ping", Ping},
    {"GetServerMsg", GetServerMsg},
    {"GetServerStatus", ForwardToHost},
    {"GetServerInfo", GetServerInfo},
    {"GetHelUserInfo", ForwardToHost},
    {"IosLogin", IosLogin},
    {"IosLogout", IosLogout},
    {"RegisterMobile", ForwardToHost},
    {"HelHeartbeat", ForwardToHost},
};

void SetError(const char* message, CJsonValue& response) {
    CJsonValue& result = response["result"];
    result["flag"] = false;
    result["ret"] = message;
    result["errortype"] = kUnknownMethodErrorType;
}

}  // namespace

int Dispatch(CConnection& connection, const CJsonValue& request, CJsonValue& response, ReplyMode mode) {
    for (const std::string_view echoed : {"id", "jsonrpc", "method"}) {
        response[echoed] = request[echoed];
    }
    response["type"] = "response";

    const std::string method = request["method"].AsString();
    for (const CommandEntry& command : s_commandTable) {
        if (command.method == method) {
            command.handler(connection, request, response);
            return 0;
        }
    }
    SetError("Command not implement.", response);
    SendBinaryResponse(connection, response, mode);
    return -1;
}

bool SendBinaryResponse(CConnection& connection, const CJsonValue& response, ReplyMode mode) {
    if (mode != REPLY_BINARY) {
        return true;
    }
    const std::string text = CJsonWriter::Write(response, /*compact=*/true);
    if (text.empty()) {
        // An echo nested too deep, or an infinite number. A frame has no status to say so, an empty one would
        // pass for the answer, and without one the client would wait for ever.
        connection.End();
        return false;
    }
    QMSLog::Log(kLogDebug, "tcpservercmd: Response %s", text.c_str());
    return connection.Send(BuildBinaryFrame(text));
}

}  // namespace tcpservercmd
