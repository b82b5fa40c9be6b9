#pragma once

#include <string>
#include <vector>

// What an NFO document prints, field by field. Plain values; texts are UTF-8.

struct CNfoRating {
    std::string name;
    int max = 0;
    bool isDefault = false;
    double value = 0;
    int votes = 0;
};

struct CNfoThumb {
    std::string aspect;
    std::string preview;
    std::string url;
};

struct CNfoUniqueId {
    std::string type;
    int value = 0;
    bool isDefault = false;
};

struct CNfoActor {
    std::string name;
    std::string role;
    int order = 0;
    std::string thumb;
};

struct CNfoDetails {
    std::string creatorName;
    std::string creatorVersion;
    std::string title;
    std::string originalTitle;
    std::string showTitle;
    double userRating = 0;
    std::vector<CNfoRating> ratings;
    int top250 = 0;
    std::string plot;
    std::string tagline;
    std::string runtime;
    std::vector<CNfoThumb> thumbs;
    std::vector<CNfoThumb> fanart;
    std::string mpaa;
    int id = 0;
    std::vector<CNfoUniqueId> uniqueIds;
    std::vector<std::string> genres;
    std::vector<std::string> countries;
    std::vector<std::string> directors;
    std::string premiered;
    std::string year;
    std::string studio;
    std::string trailer;
    std::vector<CNfoActor> actors;
};

using CNfoMovieDetails = CNfoDetails;
using CNfoTvShowDetails = CNfoDetails;

/// An episode's document; or, with only the four numbers set, an entry of a show's episode list.
struct CNfoEpisodeDetails : CNfoDetails {
    int season = -1;
    int episode = -1;
    int titleNumber = -1;
    int startTime = -1;
};
