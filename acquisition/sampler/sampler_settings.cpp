#include "zave/sampler/sampler_settings.h"

#include "zave/registry.h"

namespace zave::sampler {

SamplerSettings ReadSamplerSettings()
{
    SamplerSettings settings;
    CRegKey key;
    if (key.Open(HKEY_LOCAL_MACHINE, kSettingsKey, KEY_ALL_ACCESS) != ERROR_SUCCESS)
        return settings;
    // The path is kept to MAX_PATH characters; a longer one is not read.
    char image[260] = {};
    ULONG chars = sizeof image;
    if (key.QueryStringValue("Image", image, &chars) == ERROR_SUCCESS)
        settings.image = image;
    DWORD duration = 0;
    if (key.QueryDWORDValue("Duration", duration) == ERROR_SUCCESS && duration != 0)
        settings.duration = duration;
    key.QueryDWORDValue("Delete", settings.deleteImage);
    return settings;
}

}  // namespace zave::sampler
