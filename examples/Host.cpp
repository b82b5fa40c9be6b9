// cinedex-host: a small host of the library, built on api/ alone.

#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "api/ICinedexAPI.h"
#include "api/IServerInfo.h"
#include "api/IWebServerAPI.h"

namespace {

constexpr int kFailed = 1;
constexpr int kUsageError = 2;

const std::map<std::string, const char* (ICinedexAPI::*)(const char*)> kTextOperations{
    {"ParseDiscName", &ICinedexAPI::ParseDiscName},
    {"ParseMediaPath", &ICinedexAPI::ParseMediaPath},
    {"ScrapeAvByName", &ICinedexAPI::ScrapeAvByName},
    {"ScrapeAvByPath", &ICinedexAPI::ScrapeAvByPath},
    {"ScrapeMovieById", &ICinedexAPI::ScrapeMovieById},
    {"ScrapeMovieByName", &ICinedexAPI::ScrapeMovieByName},
    {"ScrapeMovieByPath", &ICinedexAPI::ScrapeMovieByPath},
    {"ScrapeTvById", &ICinedexAPI::ScrapeTvById},
    {"ScrapeTvByName", &ICinedexAPI::ScrapeTvByName},
    {"ScrapeTvByPath", &ICinedexAPI::ScrapeTvByPath},
    {"ScrapeTvSeasonById", &ICinedexAPI::ScrapeTvSeasonById},
    {"SearchAv", &ICinedexAPI::SearchAv},
    {"SearchMovie", &ICinedexAPI::SearchMovie},
    {"SearchTv", &ICinedexAPI::SearchTv},
};

const std::map<std::string, bool (ICinedexAPI::*)(const char*)> kNfoOperations{
    {"SaveAvNfo", &ICinedexAPI::SaveAvNfo},
    {"SaveEpisodeNfo", &ICinedexAPI::SaveEpisodeNfo},
    {"SaveMovieNfo", &ICinedexAPI::SaveMovieNfo},
    {"SaveTvNfo", &ICinedexAPI::SaveTvNfo},
};

volatile std::sig_atomic_t g_interrupted = 0;

void PrintUsage(std::ostream& out) {
    out << "usage: cinedex-host call OPERATION JSON         run one operation and print its answer\n"
           "       cinedex-host call GetPosterByName NAME   download a backdrop into the current folder\n"
           "       cinedex-host devices [SECONDS]           list the devices found in that time (2)\n"
           "       cinedex-host serve [PORT]                run the web server (8080) until interrupted\n"
           "\noperations:\n  IsEpisodeName\n";
    for (const auto& operation : kTextOperations) {
        out << "  " << operation.first << '\n';
    }
    for (const auto& operation : kNfoOperations) {
        out << "  " << operation.first << '\n';
    }
    out << "\nexample: cinedex-host call ParseMediaPath '{\"params\":{\"path\":\"Some.Show.S01E02.mkv\"}}'\n"
           "Scrapes need CINEDEX_TMDB_API_KEYS; the README lists all settings. For the cloud account,\n"
           "\"devices\" reads ACCOUNT_USER and ACCOUNT_PASSWORD from the environment.\n";
}

int Fail(const std::string& message, int status = kFailed) {
    std::cerr << "cinedex-host: " << message << '\n';
    return status;
}

int Print(const std::string& answer) {
    std::cout << answer << '\n';
    return EXIT_SUCCESS;
}

int DownloadPoster(ICinedexAPI& cinedex, const char* name) {
    cinedex.Init(".", nullptr, nullptr, nullptr, nullptr);
    const char* path = cinedex.GetPosterByName(name, nullptr, nullptr);
    cinedex.Uninit();
    return path != nullptr ? Print(path) : Fail("GetPosterByName got no image");
}

int Call(const std::string& operation, const char* input) {
    ICinedexAPI& cinedex = *GetCinedexApiInstance();
    if (const auto found = kTextOperations.find(operation); found != kTextOperations.end()) {
        const std::string answer = (cinedex.*found->second)(input);
        if (answer.empty() || answer.ends_with(":null}")) {
            return Fail(operation + " found nothing (no match, or no service is configured or reachable)");
        }
        return Print(answer);
    }
    if (const auto found = kNfoOperations.find(operation); found != kNfoOperations.end()) {
        return (cinedex.*found->second)(input) ? Print("true")
                                               : Fail(operation + " could not write the file");
    }
    if (operation == "IsEpisodeName") {
        return Print(cinedex.IsEpisodeName(input) ? "true" : "false");
    }
    if (operation == "GetPosterByName") {
        return DownloadPoster(cinedex, input);
    }
    return Fail("unknown operation \"" + operation + "\"; see --help", kUsageError);
}

int ListDevices(int seconds) {
    constexpr int kAccountTimeoutSeconds = 10;
    ICinedexAPI& cinedex = *GetCinedexApiInstance();
    cinedex.Init(".", nullptr, nullptr, std::getenv("ACCOUNT_USER"), std::getenv("ACCOUNT_PASSWORD"));
    cinedex.FreshCloudSsdpServers(kAccountTimeoutSeconds);
    std::this_thread::sleep_for(std::chrono::seconds(seconds));

    const int count = cinedex.GetServerCount();
    for (int index = 0; index < count; ++index) {
        IServerInfo& device = *cinedex.GetServer(index);
        std::cout << device.GetName() << " at " << device.GetIP() << ':' << device.GetPort() << ", version "
                  << device.GetVersion() << (device.IsFromCloud() ? " (cloud)\n" : "\n");
        device.LoadSharePaths();
        for (int share = 0; share < device.GetSharePathCount(); ++share) {
            std::cout << "  " << device.GetSharePath(share) << ", free: " << device.GetDiskFreeSpace(share)
                      << '\n';
        }
    }
    cinedex.Uninit();
    return Print(std::to_string(count) + (count == 1 ? " device" : " devices"));
}

int AnswerRequest(const char* /*requestJson*/) {
    const std::string answer = R"({"flag":true,"host":"cinedex-host","ret":true})";
    return GetWebServerApiInstance()->AddWorkItem(answer.data(), answer.size());
}

int Serve(int32_t port) {
    for (const int signal : {SIGINT, SIGTERM}) {
        std::signal(signal, [](int) { g_interrupted = 1; });
    }
    IWebServerAPI& server = *GetWebServerApiInstance();
    server.Init(".", nullptr, nullptr, nullptr);
    if (!server.Start("cinedex-host", "1.0", &port, AnswerRequest)) {
        return Fail("cannot listen on port " + std::to_string(port) + " or above");
    }
    std::cout << "\nlistening on port " << port << std::endl;
    while (g_interrupted == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    server.Stop();
    return EXIT_SUCCESS;
}

/// The command's one optional argument; nothing when it is not a number from 0 to 65535.
std::optional<int> OptionalNumber(const std::vector<std::string>& arguments, uint16_t number) {
    if (arguments.size() == 1) {
        return number;
    }
    const std::string& text = arguments.back();
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    const bool valid = arguments.size() == 2 && error == std::errc() && *end == '\0';
    return valid ? std::optional<int>(number) : std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const std::string command = arguments.empty() ? "" : arguments[0];
    if (command == "--help" || command == "-h") {
        PrintUsage(std::cout);
        return EXIT_SUCCESS;
    }
    if (command == "call" && arguments.size() == 3) {
        return Call(arguments[1], arguments[2].c_str());
    }
    if (const auto seconds = command == "devices" ? OptionalNumber(arguments, 2) : std::nullopt) {
        return ListDevices(*seconds);
    }
    if (const auto port = command == "serve" ? OptionalNumber(arguments, 8080) : std::nullopt) {
        return Serve(*port);
    }
    PrintUsage(std::cerr);
    return kUsageError;
}
