#pragma once

#include <string>

#include "api/ICinedexAPI.h"
#include "cinedexapi/CloudAccount.h"
#include "cinedexapi/ServerList.h"
#include "ssdp/SsdpImpl.h"

/// The Cinedex service; api/ICinedexAPI.h is its manual. The operations are defined by job:
/// searches, scrapes and name parsing in CinedexAPIImp.cpp, NFO files and posters in CinedexAPIImpFiles.cpp,
/// start, stop and the server list in CinedexAPIImpDevices.cpp.
class CinedexAPIImp final : public ICinedexAPI {
public:
    bool Init(const char* workDir, const char* logDir, const char* logName, const char* user,
              const char* password) override;
    bool Uninit() override;
    const char* GetPosterByName(const char* name, const char* discId, const char* reserved) override;
    const char* SearchMovie(const char* json) override;
    const char* ScrapeMovieByPath(const char* json) override;
    const char* ScrapeMovieById(const char* json) override;
    const char* ScrapeMovieByName(const char* json) override;
    const char* SearchAv(const char* json) override;
    const char* ScrapeAvByPath(const char* json) override;
    const char* ScrapeAvByName(const char* json) override;
    const char* ScrapeTvByPath(const char* json) override;
    const char* SearchTv(const char* json) override;
    const char* ScrapeTvById(const char* json) override;
    const char* ScrapeTvByName(const char* json) override;
    const char* ScrapeTvSeasonById(const char* json) override;
    const char* ReservedJsonCall(const char* json) override;
    const char* ParseMediaPath(const char* json) override;
    const char* ParseDiscName(const char* json) override;
    bool SaveMovieNfo(const char* json) override;
    bool SaveAvNfo(const char* json) override;
    bool SaveTvNfo(const char* json) override;
    bool SaveEpisodeNfo(const char* json) override;
    bool IsDiscoveryStarted() override;
    bool IsEpisodeName(const char* json) override;
    int32_t GetServerCount() override;
    IServerInfo* GetServer(int32_t index) override;
    bool FreshCloudSsdpServers(int32_t timeoutSeconds) override;

private:
    /// Each operation's last answer, which the host may still be reading.
    struct {
        std::string poster;
        std::string movieList, movieByPath, movieById, movieByName;
        std::string avList, avByPath, avByName;
        std::string tvList, tvByPath, tvById, tvByName, tvSeasonById;
        std::string mediaPath, discName;
    } m_answers;

    std::string m_workDir;  ///< ends in a separator; empty before `Init` and after one with an empty folder
    CCloudAccount m_account;
    CServerList m_servers;
    /// Set by the first `Init`. From then on searches go to the engine also while it is stopped: a search
    /// forgets the devices heard before, so that each one heard once discovery runs again is listed.
    bool m_hasDiscovery = false;
    /// Last, and so destroyed first: its threads feed `m_servers` until then, if the host omits `Uninit`.
    ssdp::CSsdpImpl m_ssdp;
};
