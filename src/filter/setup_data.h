// What the filter tells the filter mapper about itself.
#pragma once

#include "dshow/registration.h"
#include "filter/media/guids.h"

namespace DMX {

/// Also the types that the input pin proposes, and accepts while it checks types.
inline constexpr REGPINTYPES kInputTypes[] = {
    {&GUID_NULL, &GUID_NULL},
    {&MEDIATYPE_Stream, &MEDIASUBTYPE_MPEG1System},
    {&MEDIATYPE_Stream, &MEDIASUBTYPE_MPEG1VideoCD},
    {&MEDIATYPE_Stream, &MEDIASUBTYPE_MPEG1Video},
    {&MEDIATYPE_Stream, &MEDIASUBTYPE_MPEG1Audio},
    {&MEDIATYPE_Stream, &MEDIASUBTYPE_MPEG1AudioPayload},
    {&MEDIATYPE_Stream, &MEDIASUBTYPE_MPEG2_PROGRAM},
    {&MEDIATYPE_Stream, &MEDIASUBTYPE_MPEG2_TRANSPORT},
    {&MEDIATYPE_Stream, &MEDIASUBTYPE_MPEG2_TRANSPORT_STRIDE},
    {&MEDIATYPE_Stream, &media::kSubtypeBdaTransport},
    {&MEDIATYPE_Stream, &MEDIASUBTYPE_MPEG2_AUDIO},
    {&MEDIATYPE_Stream, &MEDIASUBTYPE_MPEG2_VIDEO},
    {&MEDIATYPE_Stream, &MEDIASUBTYPE_DOLBY_AC3},
};

inline constexpr REGPINTYPES kAudioOutputTypes[] = {
    {&MEDIATYPE_Audio, &MEDIASUBTYPE_MPEG1AudioPayload},
    {&MEDIATYPE_Audio, &MEDIASUBTYPE_MPEG1Audio},
    {&MEDIATYPE_Audio, &MEDIASUBTYPE_MPEG2_AUDIO},
    {&MEDIATYPE_Audio, &MEDIASUBTYPE_DOLBY_AC3},
};

inline constexpr REGPINTYPES kVideoOutputTypes[] = {
    {&MEDIATYPE_Video, &MEDIASUBTYPE_MPEG1Video},
    {&MEDIATYPE_Video, &MEDIASUBTYPE_MPEG2_VIDEO},
};

inline constexpr dshow::AMOVIESETUP_PIN kSetupPins[] = {
    {.name = L"Input", .types = kInputTypes},
    {.name = L"Audio Output", .output = true, .zero = true, .many = true, .types = kAudioOutputTypes},
    {.name = L"Video Output", .output = true, .zero = true, .many = true, .types = kVideoOutputTypes},
};

/// With this merit the graph manager never adds the filter by itself.
inline constexpr dshow::AMOVIESETUP_FILTER kFilterSetup = {&CLSID_Velunda, L"Velunda", MERIT_DO_NOT_USE, kSetupPins};

}  // namespace DMX
