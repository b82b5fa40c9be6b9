#pragma once

#include <cstdint>

class IServerInfo;

/// The Cinedex service: metadata for media files, NFO files, posters, and the list of media-server devices.
///
/// **Texts** are NUL-terminated UTF-8. A returned text belongs to the library and stays valid until the
/// *same* operation is called again.
///
/// **JSON operations** take one object with their values under "params", as in
/// `{"params":{"name":"The Salt Road","year":"2019"}}`, and answer compact JSON. A missing value, and input
/// that is null or not JSON, count as "" or 0. "language" is a code such as "en" or "de". Paths may be local,
/// "smb://", "nfs://" or "special://". The records are described in docs/protocols.md.
///
/// **Threads.** Every operation runs on the caller's thread and blocks it for its network and file work.
/// Call the JSON operations and `GetPosterByName` one at a time; likewise `Init`, `Uninit` and
/// `FreshCloudSsdpServers`. The other server-list operations may be called from any thread.
///
/// No operation throws. The order of the operations is part of the binary interface.
class ICinedexAPI {
public:
    /// Sets the folder for downloaded images (an empty `workDir` sets none) and the cloud account, and starts
    /// device discovery. With both `logDir` and `logName` it opens the process's log
    /// "<logDir>/<logName>.log" (unless one is open), and deletes that folder's daily logs of yesterday and
    /// before. False only when `workDir` is null. The log is written to a regular file, or to a FIFO, a
    /// terminal or another character device of the host's own user; another user's, or a disk, with its
    /// name is not opened, and a log of which a FIFO or terminal takes nothing for 5 s is closed and its
    /// later lines dropped. Neither the log nor the discovery log ever holds an operation for longer than
    /// that.
    /// The search, scrape, parse and NFO operations also work without it.
    virtual bool Init(const char* workDir, const char* logDir, const char* logName, const char* user,
                      const char* password) = 0;

    /// Stops discovery and destroys every `IServerInfo`. Call it before unloading. Always true.
    virtual bool Uninit() = 0;

    /// Finds a backdrop for a title or disc name (`discId` may be null) and downloads it into the work
    /// folder. The image's path, or null when there is none, the download failed, or no work folder is set.
    virtual const char* GetPosterByName(const char* name, const char* discId, const char* reserved) = 0;

    /// "name", "year", "language" -> {"movieInfoList":[...]}; the member is null when nothing was found.
    /// Like every search and scrape of films and shows it asks TMDB first, then the metadata service.
    virtual const char* SearchMovie(const char* json) = 0;

    /// "path" (a media file or disc folder), "language" -> {"movieInfo":{...}} or {"movieInfo":null}.
    virtual const char* ScrapeMovieByPath(const char* json) = 0;

    /// "strMediaSource" "tmdb" with "id", or "qmdb" with "strMediaId"; "language" -> {"movieInfo":{...}}.
    /// The empty text for another source or when the fetch fails.
    virtual const char* ScrapeMovieById(const char* json) = 0;

    /// "name", "year", "language" -> {"movieInfo":{...}} or {"movieInfo":null}.
    virtual const char* ScrapeMovieByName(const char* json) = 0;

    /// "name", "year", "language" -> {"avInfoList":[...]}, or null there. Av titles come from the metadata
    /// service alone.
    virtual const char* SearchAv(const char* json) = 0;

    /// "path", "language" -> {"avInfo":{...}} or {"avInfo":null}.
    virtual const char* ScrapeAvByPath(const char* json) = 0;

    /// "name", "year", "language" -> {"avInfo":{...}} or {"avInfo":null}.
    virtual const char* ScrapeAvByName(const char* json) = 0;

    /// "path", "iSeason", "iEpisodes" (an array of numbers), "language" ->
    /// {"tvInfo":{"episode":[...],"season":{...},"tv":{...}}} or {"tvInfo":null}. Only the show's title
    /// comes from the path: `ParseMediaPath` gives the numbers. The episodes end at the first unknown one.
    virtual const char* ScrapeTvByPath(const char* json) = 0;

    /// "name", "year", "language" -> {"tvInfoList":[...]}, or null there.
    virtual const char* SearchTv(const char* json) = 0;

    /// "strMediaSource" "tmdb" with "id" -> {"tvInfo":{...}} with an empty season, in the language of the
    /// operation before. The empty text for another source or when the fetch fails.
    virtual const char* ScrapeTvById(const char* json) = 0;

    /// "name", "year", "language" -> {"tvInfo":{...}} or {"tvInfo":null}. The season is that of the show's
    /// specials, or empty when it has none.
    virtual const char* ScrapeTvByName(const char* json) = 0;

    /// Like `ScrapeMovieById`, with "iSeason" -> {"tvInfo":{...}} with all the season's episodes.
    virtual const char* ScrapeTvSeasonById(const char* json) = 0;

    /// Does nothing and answers the empty text.
    virtual const char* ReservedJsonCall(const char* json) = 0;

    /// "path" -> {"Episode":2,"IsTvShow":true,"Name":"harbor.lights.s01e02","Season":1,"Year":""}, where
    /// "Name" is the lower-cased file name without its extension. Asks no service.
    virtual const char* ParseMediaPath(const char* json) = 0;

    /// "discName" -> {"iSeason":2,"tvName":"..."}; the season is 0 when the name holds none.
    virtual const char* ParseDiscName(const char* json) = 0;

    /// The NFO operations read their keys from the top level, not from "params": "path" and "movieInfo", as
    /// a scrape gave it. They write "<name>.nfo" beside the media file, or inside a disc's VIDEO_TS or BDMV
    /// folder. False when nothing was written; an earlier file on the local disk is then as it was, and the
    /// log, where `Init` opened one, tells the cause. No save waits longer than 5 s on what another process
    /// holds: a FIFO, pipe or terminal that takes no byte for that long, or a lease on the earlier file that
    /// its holder keeps, ends it with false. No save raises SIGPIPE.
    virtual bool SaveMovieNfo(const char* json) = 0;

    /// "path", "avInfo".
    virtual bool SaveAvNfo(const char* json) = 0;

    /// "path", "tvInfo" (the show itself: a scrape's "tv" object), and for a disc "episodes": an array of
    /// objects with the numbers "title", "season", "episode" and "starttime".
    virtual bool SaveTvNfo(const char* json) = 0;

    /// "path", "episodeInfo" (one entry of a scrape's "episode" array).
    virtual bool SaveEpisodeNfo(const char* json) = 0;

    /// True between a successful start of discovery by `Init` and `Uninit`.
    virtual bool IsDiscoveryStarted() = 0;

    /// "path" -> whether it holds an episode mark such as "S01E02" or "1x02", other than at its very start.
    virtual bool IsEpisodeName(const char* json) = 0;

    /// The number of known devices. It grows in the background after `FreshCloudSsdpServers`.
    virtual int32_t GetServerCount() = 0;

    /// The device at `index`, or null. See `IServerInfo` for how long the pointer stays valid.
    virtual IServerInfo* GetServer(int32_t index) = 0;

    /// Replaces the cloud account's devices in the list, then searches the local network. Blocks for the
    /// account request (`timeoutSeconds`; 0 or less is no limit) and up to 2 s for each new cloud device.
    /// When the account service is configured and cannot be reached, nothing changes and no search is sent.
    /// Always true: the outcome is in the list.
    virtual bool FreshCloudSsdpServers(int32_t timeoutSeconds) = 0;

    virtual ~ICinedexAPI() = default;
};

/// The process's one Cinedex service; never null. It belongs to the library: do not delete it.
extern "C" __attribute__((visibility("default"))) ICinedexAPI* GetCinedexApiInstance();
