#include "base/utils/GlobalSettings.h"

#include "base/utils/StringUtils.h"

namespace zantobase {
namespace {

constexpr const char* kPictureExtensions =
    "png jpg jpeg bmp gif ico tif tiff tga pcx cbz dng nef cr2 crw orf arw erf 3fr dcr x3f mef raf mrw pef "
    "sr2";
constexpr const char* kVideoExtensions =
    "f4v m4v 3g2 3gp nsv tp ts ty strm pls rm rmvb m3u m3u8 ifo mov qt divx xvid bivx vob iso pva wmv asf "
    "asx ogm m2v avi mpg mpeg mp4 mkv zanto avc vp3 svq3 nuv viv dv fli flv wpl vdr dvr-ms xsp mts m2t m2ts "
    "evo ogv sdp avs rec vc1 h264 rcv webm bdmv zyhr wtv fod";
constexpr const char* kAudioExtensions =
    "nsv m4a flac aac strm pls rm rma mpa wav wma ogg mp3 mp2 m3u mod amf 669 dmf dsm far gdm imf it m15 med "
    "okt s3m stm sfx ult uni xm sid ac3 dts cue aif aiff wpl ape mac mpc mp+ mpp shn wv nsf spc gym adx dsp "
    "adp ymf ast afc hps xsp xwav waa wvs wam gcm idsp mpdsp mss spt rsd mid kar sap cmc cmr dmc mpt mpd rmt "
    "tmc tm8 tm2 oga url pxml tta rss cm3 cms dlt brstm wtv mka sidstream oggstream nsfstream asapstream "
    "cdda";

std::string ExtensionPattern(const char* extensions) {
    return "(?i)\\." + StringUtils::Join(StringUtils::Split(extensions, " "), "$|\\.") + "$";
}

}  // namespace

const CGlobalSettings CGlobalSettings::s_instance;

CGlobalSettings::CGlobalSettings() {
    LoadDefaults();
}

void CGlobalSettings::LoadDefaults() {
    m_values = {
        {"cachePath", "special://tmpfile/"},
        {"cacheBufSize", 0},
        {"cpuTempCmd", ""},
        {"gpuTempCmd", ""},
        {"localeCountry", "USA"},
        {"localeCharset", "DEFAULT"},
        {"guiCharset", "DEFAULT"},
        {"subtitlesCharset", "DEFAULT"},
        {"systemTimeTotalUp", 0},
        {"picExtension", ExtensionPattern(kPictureExtensions)},
        {"videoExtension", ExtensionPattern(kVideoExtensions)},
        {"audioExtension", ExtensionPattern(kAudioExtensions)},
        {"userAgent", ""},
        {"userPassword", ""},
    };
}

CJsonValue CGlobalSettings::GetSetting(const std::string& key) {
    const auto found = s_instance.m_values.find(key);
    return found != s_instance.m_values.end() ? found->second : CJsonValue();
}

}  // namespace zantobase
